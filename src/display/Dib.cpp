#include "display/Dib.h"

#include "display/PictureFile.h"

#include <csetjmp>
#include <cstring>
#include <new>

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace {

// Black, the dark colours, light and dark grey, the bright colours, white: the 16
// colours a fresh colour table repeats.
constexpr PictureColor kStandardColors[16] = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

constexpr int kJpegColors = 128;

struct JpegErrors {
    jpeg_error_mgr manager; // first, so libjpeg's pointer to it is a pointer to us
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

JpegErrors& ErrorsOf(j_common_ptr info) {
    return *reinterpret_cast<JpegErrors*>(info->err);
}

// Keeps libjpeg's text for LastError and returns to DecodeJpeg, which destroys the
// decompressor: everything libjpeg allocated lives in its pools, so nothing leaks.
[[noreturn]] void ExitWithError(j_common_ptr info) {
    JpegErrors& errors = ErrorsOf(info);
    (*info->err->format_message)(info, errors.message);
    std::longjmp(errors.jump, 1);
}

// libjpeg only warns about a file cut short or a few junk bytes before a marker,
// and fills in what it could not decode with grey: such a file is shown as far as it
// goes. The warnings are counted, as libjpeg's own handler does, but not printed.
void CountWarnings(j_common_ptr info, int level) {
    if (level < 0)
        ++info->err->num_warnings;
}

void KeepSilent(j_common_ptr) {}

[[noreturn]] void Refuse(JpegErrors& errors, const char* why) {
    std::snprintf(errors.message, sizeof errors.message, "%s", why);
    std::longjmp(errors.jump, 1);
}

} // namespace

struct CDib::JpegSession {
    jpeg_decompress_struct decompressor;
    JpegErrors errors;
};

CDib::CDib() = default;
CDib::~CDib() = default;

void CDib::Release() {
    block_.reset();
    blockSize_ = 0;
    bits_ = nullptr;
    width_ = height_ = bitsPerPixel_ = 0;
    stride_ = 0;
    rowCursor_ = 0;
    palette_.clear();
}

bool CDib::Create(int width, int height, int bitsPerPixel) {
    Release();
    if (!IsAcceptablePictureSize(width, height) || !IsPictureDepth(bitsPerPixel))
        return false;
    const std::size_t stride = PictureStride(std::uint64_t(width), std::uint64_t(bitsPerPixel));
    const std::size_t size = kBitsOffset + stride * std::size_t(height);
    block_.reset(new (std::nothrow) std::uint8_t[size]());
    if (!block_)
        return false;
    blockSize_ = size;
    bits_ = block_.get() + kBitsOffset;
    width_ = width;
    height_ = height;
    bitsPerPixel_ = bitsPerPixel;
    stride_ = stride;

    DibHeader header;
    header.width = width;
    header.height = height;
    header.bitsPerPixel = std::uint16_t(bitsPerPixel);
    // The true size of the padded rows, also for depths below 8 bits.
    header.imageSize = std::uint32_t(stride * std::size_t(height));
    header.colorsUsed = bitsPerPixel == 4 ? 16 : bitsPerPixel == 8 ? 256 : 0;
    header.Write(block_.get());
    for (std::uint32_t i = 0; i < header.colorsUsed; ++i) {
        const PictureColor& color = kStandardColors[i % 16];
        std::uint8_t* entry = block_.get() + DibHeader::kSize + 4 * i;
        entry[0] = color.blue;
        entry[1] = color.green;
        entry[2] = color.red;
    }
    return true;
}

DibHeader CDib::Header() const {
    return block_ ? DibHeader::Read(block_.get()) : DibHeader{};
}

PictureView CDib::View() const {
    PictureView view;
    if (!block_)
        return view;
    view.width = width_;
    view.height = height_;
    view.bitsPerPixel = bitsPerPixel_;
    view.stride = stride_;
    view.palette = palette_;
    view.rows = {bits_, stride_ * std::size_t(height_)};
    if (bitsPerPixel_ == 16) {
        view.redMask = 0x7C00;
        view.greenMask = 0x03E0;
        view.blueMask = 0x001F;
    } else if (bitsPerPixel_ == 32) {
        view.redMask = 0xFF0000;
        view.greenMask = 0x00FF00;
        view.blueMask = 0x0000FF;
    }
    return view;
}

// The table then names palette entries rather than colours, as 16-bit indices.
void CDib::SetGreyPalette() {
    palette_.resize(256);
    for (int i = 0; i < 256; ++i)
        palette_[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)};
    for (std::uint16_t i = 0; i < 256; ++i)
        WriteLe16(block_.get() + DibHeader::kSize + 2 * i, i);
}

void CDib::SetPalette(const unsigned char* const* colorMap, int count) {
    palette_.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
        palette_[std::size_t(i)] = {colorMap[0][i], colorMap[1][i], colorMap[2][i]};
    for (std::uint16_t i = 0; i < 256; ++i)
        WriteLe16(block_.get() + DibHeader::kSize + 2 * i, i);
}

bool CDib::LoadJpeg(const std::string& path, PictureBox fit) {
    if (!path.empty())
        path_ = path;
    Release();
    lastError_.clear();
    if (path_.empty())
        return false;
    std::FILE* file = OpenPictureStream(path_);
    if (file == nullptr) {
        lastError_ = "Cannot open the file";
        return false;
    }
    auto session = std::make_unique<JpegSession>();
    const bool ok = DecodeJpeg(*session, file, fit);
    std::fclose(file);
    if (!ok) {
        lastError_ = session->errors.message;
        Release();
    }
    return ok;
}

// Between the setjmp and the end, this frame holds no object with a destructor and
// reads no local after a jump: the session and the image live outside it.
bool CDib::DecodeJpeg(JpegSession& session, std::FILE* file, PictureBox fit) {
    jpeg_decompress_struct* info = &session.decompressor;
    info->err = jpeg_std_error(&session.errors.manager);
    session.errors.manager.error_exit = ExitWithError;
    session.errors.manager.emit_message = CountWarnings;
    session.errors.manager.output_message = KeepSilent;
    if (setjmp(session.errors.jump) != 0) {
        jpeg_destroy_decompress(&session.decompressor);
        return false;
    }
    jpeg_create_decompress(info);
    jpeg_stdio_src(info, file);
    jpeg_read_header(info, TRUE);
    const bool grey = info->jpeg_color_space == JCS_GRAYSCALE;
    if (!grey) {
        if (info->out_color_space != JCS_RGB)
            Refuse(session.errors, "Only grey and colour JPEG files are shown");
        info->quantize_colors = TRUE;
        info->desired_number_of_colors = kJpegColors;
    }
    if (!IsAcceptablePictureSize(info->image_width, info->image_height))
        Refuse(session.errors, "The picture is too large to show");
    info->scale_num = 1;
    info->scale_denom =
        unsigned(ScaleDenominator(int(info->image_width), int(info->image_height), fit));
    jpeg_start_decompress(info);
    if (info->output_components != 1 ||
        !Create(int(info->output_width), int(info->output_height), 8 * info->output_components))
        Refuse(session.errors, "Out of memory for the picture");
    if (grey)
        SetGreyPalette();
    else
        SetPalette(info->colormap, info->actual_number_of_colors);

    const JDIMENSION rowBytes = info->output_width * JDIMENSION(info->output_components);
    JSAMPARRAY row =
        (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, rowBytes, 1);
    rowCursor_ = height_ - 1;
    while (info->output_scanline < info->output_height) {
        if (jpeg_read_scanlines(info, row, 1) != 1 || rowCursor_ < 0)
            Refuse(session.errors, "The picture ended early");
        std::memcpy(bits_ + std::size_t(rowCursor_) * stride_, row[0], rowBytes);
        --rowCursor_;
    }
    jpeg_finish_decompress(info);
    jpeg_destroy_decompress(info);
    return true;
}
