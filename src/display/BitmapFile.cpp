#include "display/BitmapFile.h"

#include "display/DibHeader.h"
#include "display/PictureFile.h"
#include "display/RunLengthRows.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kFileHeaderSize = 14;

// Header forms whose first 40 bytes are the information header; the longer ones keep
// the three masks at bytes 40 to 51 of the header itself.
bool IsKnownHeaderSize(std::uint32_t size) {
    return size == DibHeader::kSize || size == 108 || size == 124;
}

// One unbroken run of bits that fits the pixel word.
bool IsUsableMask(std::uint32_t mask, int bitsPerPixel) {
    if (mask == 0 || (bitsPerPixel == 16 && mask > 0xFFFF))
        return false;
    const std::uint32_t run = mask >> std::countr_zero(mask);
    return (run & (run + 1)) == 0;
}

// The whole file, or nothing. The size comes from the open file itself and every byte
// of it must arrive.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    const int fd = OpenPictureFile(path);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && info.st_size <= kMaxPictureFileBytes;
    if (ok) {
        bytes.resize(std::size_t(info.st_size));
        std::size_t done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got > 0)
                done += std::size_t(got);
            else if (!(got < 0 && errno == EINTR))
                ok = false;
        }
    }
    ::close(fd);
    return ok;
}

} // namespace

PictureView CBitmapFile::View() const {
    PictureView view;
    if (!IsLoaded())
        return view;
    view.width = width_;
    view.height = height_;
    view.bitsPerPixel = bitsPerPixel_;
    view.stride = stride_;
    if (bitsPerPixel_ <= 8)
        view.palette = palette_;
    view.redMask = masks_[0];
    view.greenMask = masks_[1];
    view.blueMask = masks_[2];
    view.rows = unpacked_.empty() ? std::span<const std::uint8_t>(block_).subspan(
                                        rowsOffset_, stride_ * std::size_t(height_))
                                  : std::span<const std::uint8_t>(unpacked_);
    return view;
}

void CBitmapFile::Release() {
    *this = CBitmapFile();
}

bool LoadBitmapFile(const std::string& path, CBitmapFile& bitmap) {
    bitmap.Release();
    std::vector<std::uint8_t> file;
    return ReadWholeFile(path, file) && ParseBitmapFile(std::move(file), bitmap);
}

// Every size the header gives is checked against the bytes actually present before it
// is used, in 64-bit arithmetic, so no header can lead a read or a draw past the end.
bool ParseBitmapFile(std::vector<std::uint8_t> file, CBitmapFile& bitmap) {
    bitmap.Release();
    if (file.size() < kFileHeaderSize || ReadLe16(file.data()) != 0x4D42)
        return false;
    const std::uint64_t blockSize = file.size() - kFileHeaderSize;
    const std::uint8_t* block = file.data() + kFileHeaderSize;
    if (blockSize < DibHeader::kSize)
        return false;
    const DibHeader header = DibHeader::Read(block);
    const int bits = header.bitsPerPixel;
    // A negative height stores the top row first; 64 bits, so the most negative
    // height is simply too large rather than an overflow.
    const bool topDown = header.height < 0;
    const std::int64_t height = topDown ? -std::int64_t(header.height) : header.height;
    if (!IsKnownHeaderSize(header.headerSize) || header.headerSize > blockSize ||
        !IsAcceptablePictureSize(header.width, height) || !IsPictureDepth(bits))
        return false;
    const bool runLength =
        header.compression == kDibRunLength8 || header.compression == kDibRunLength4;

    std::uint64_t tableOffset = header.headerSize;
    std::uint32_t masks[3] = {};
    if (header.compression == kDibBitFields) {
        if (bits != 16 && bits != 32)
            return false;
        if (header.headerSize == DibHeader::kSize)
            tableOffset += 12;
        if (tableOffset > blockSize)
            return false;
        for (int i = 0; i < 3; ++i) {
            masks[i] = ReadLe32(block + DibHeader::kSize + 4 * i);
            if (!IsUsableMask(masks[i], bits))
                return false;
        }
    } else if (header.compression == kDibUncompressed) {
        if (bits == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else if (bits == 32) {
            masks[0] = 0xFF0000;
            masks[1] = 0x00FF00;
            masks[2] = 0x0000FF;
        }
    } else if (runLength) {
        // Runs come in one depth each and, by the format, only bottom-up.
        if (bits != (header.compression == kDibRunLength8 ? 8 : 4) || topDown)
            return false;
    } else {
        return false; // embedded JPEG or PNG pixels are not read
    }

    // Palette formats own 2^bits colours at most; a larger count is a lie. Deeper
    // pixels may still carry a colour table, for displays that need a palette.
    std::uint64_t colors = header.colorsUsed;
    if (bits <= 8) {
        if (colors > (1u << bits))
            return false;
        if (colors == 0)
            colors = 1u << bits;
    }
    const std::uint64_t tableEntries = bits <= 8 ? colors : header.colorsUsed;
    if (tableEntries > (blockSize - tableOffset) / 4)
        return false;
    const std::uint64_t rowsOffset = tableOffset + tableEntries * 4;
    const std::uint64_t stride = PictureStride(std::uint64_t(header.width), std::uint64_t(bits));
    if (runLength) {
        const std::span<const std::uint8_t> data(block + rowsOffset,
                                                 std::size_t(blockSize - rowsOffset));
        if (!UnpackRunLengthRows(data, bits, header.width, int(height), std::size_t(stride),
                                 bitmap.unpacked_)) {
            bitmap.Release();
            return false;
        }
    } else if (stride * std::uint64_t(height) > blockSize - rowsOffset) {
        return false;
    } else if (topDown) {
        // Turned over once here, so drawing knows only one row order.
        bitmap.unpacked_.resize(std::size_t(stride * std::uint64_t(height)));
        for (std::int64_t row = 0; row < height; ++row)
            std::copy_n(block + rowsOffset + std::uint64_t(row) * stride, stride,
                        bitmap.unpacked_.data() + std::uint64_t(height - 1 - row) * stride);
    }

    // A palette is made only for a table of at most 256 colours; a deep file without
    // one gets none.
    if (tableEntries > 0 && tableEntries <= 256) {
        bitmap.palette_.resize(tableEntries);
        for (std::size_t i = 0; i < tableEntries; ++i) {
            const std::uint8_t* entry = block + tableOffset + 4 * i;
            bitmap.palette_[i] = {entry[2], entry[1], entry[0]};
        }
    }
    bitmap.width_ = header.width;
    bitmap.height_ = int(height);
    bitmap.bitsPerPixel_ = bits;
    bitmap.stride_ = std::size_t(stride);
    bitmap.rowsOffset_ = std::size_t(rowsOffset);
    std::copy(std::begin(masks), std::end(masks), bitmap.masks_);
    file.erase(file.begin(), file.begin() + kFileHeaderSize);
    bitmap.block_ = std::move(file);
    return true;
}
