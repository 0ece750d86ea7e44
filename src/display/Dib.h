#pragma once

#include "display/DibHeader.h"
#include "display/Picture.h"

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

// An image as a device-independent bitmap, always bottom-up: one zero-filled block
// holding the information header, a 1024-byte colour table and then the rows. JPEG
// pictures are decoded into it as 8-bit palette images.
class CDib {
public:
    static constexpr std::size_t kColorTableSize = 1024;
    static constexpr std::size_t kBitsOffset = DibHeader::kSize + kColorTableSize;

    CDib();
    ~CDib();
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    // Replaces the block with a new one of the given size. False, leaving the image
    // empty, for a size or depth we do not hold or when memory runs out.
    bool Create(int width, int height, int bitsPerPixel);

    // Decodes a JPEG file into an 8-bit image: grey files with a 256-step grey
    // palette, colour files quantized to at most 128 colours. An empty path loads the
    // path of the last call again. A file that libjpeg decodes with warnings (cut
    // short, junk bytes before a marker) gives what libjpeg could decode. False,
    // leaving the image empty, for a missing, unreadable or unsupported file.
    //
    // With a box, a picture that does not fit in it is decoded at 1/2, 1/4 or 1/8 of
    // its size, the smallest of those still at least as large as the picture scaled
    // to fit: the decoder scales for free, so memory follows the box, not the file.
    bool LoadJpeg(const std::string& path, PictureBox fit = {});

    void Release();

    bool IsNull() const { return block_ == nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int BitsPerPixel() const { return bitsPerPixel_; }
    std::size_t Stride() const { return stride_; }
    const std::string& Path() const { return path_; }

    // The image's palette; empty until a picture has been decoded.
    const std::vector<PictureColor>& Palette() const { return palette_; }

    // Header, colour table and rows; empty when there is no image.
    std::span<const std::uint8_t> InfoBlock() const { return {block_.get(), blockSize_}; }
    DibHeader Header() const;

    // Why the last LoadJpeg failed, in libjpeg's words where it was libjpeg's doing.
    const std::string& LastError() const { return lastError_; }

    PictureView View() const;

private:
    struct JpegSession;
    bool DecodeJpeg(JpegSession& session, std::FILE* file, PictureBox fit);
    void SetGreyPalette();
    void SetPalette(const unsigned char* const* colorMap, int count);

    std::unique_ptr<std::uint8_t[]> block_;
    std::size_t blockSize_ = 0;
    std::uint8_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int bitsPerPixel_ = 0;
    std::size_t stride_ = 0;
    int rowCursor_ = 0;
    std::vector<PictureColor> palette_;
    std::string path_;
    std::string lastError_;
};
