#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// A decoded picture as the host draws it, without any toolkit type. It only points
// into memory owned by the loader (CBitmapFile or CDib) and is valid until that
// loader loads or releases again.

struct PictureColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const PictureColor&, const PictureColor&) = default;
};

struct PictureView {
    int width = 0;
    int height = 0;
    // 1, 4 and 8 are palette indices, most significant bits first; 16 and 32 are
    // little-endian words cut up by the masks; 24 is blue, green, red.
    int bitsPerPixel = 0;
    // Bytes per stored row, a multiple of 4.
    std::size_t stride = 0;
    // Colour of each palette index. An index past its end is drawn black.
    std::span<const PictureColor> palette;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    // stride × height bytes, the lowest image row first.
    std::span<const std::uint8_t> rows;

    bool IsNull() const { return width <= 0 || height <= 0 || rows.empty(); }
};

// The colour at column x of image row y, counted from the top. Both must lie inside
// the picture.
PictureColor PixelAt(const PictureView& picture, int x, int y);

// A card shows a small portrait; anything past these is refused before any memory is
// set aside for it, so a lying header cannot make us allocate gigabytes.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 26;
inline constexpr std::int64_t kMaxPictureFileBytes = std::int64_t{1} << 28;

// The room a picture is shown in; 0 by 0 is no limit.
struct PictureBox {
    int width = 0;
    int height = 0;

    bool IsLimit() const { return width > 0 && height > 0; }
};

// The size width × height takes when scaled down, keeping its proportions, to fit in
// box; unchanged when it fits already or the box sets no limit. Never below 1 by 1.
PictureBox FitInside(int width, int height, PictureBox box);

// The largest of 1, 2, 4 and 8 that divides width × height no further than its
// size scaled to fit in box.
int ScaleDenominator(int width, int height, PictureBox box);

// Bytes per stored row for the given width and depth, padded to 4 bytes.
inline std::uint64_t PictureStride(std::uint64_t width, std::uint64_t bitsPerPixel) {
    return (bitsPerPixel * width + 31) / 32 * 4;
}

// The depths the loaders produce and PixelAt reads.
inline bool IsPictureDepth(int bitsPerPixel) {
    return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 16 ||
           bitsPerPixel == 24 || bitsPerPixel == 32;
}

// Whether width × height is a size we are prepared to hold.
inline bool IsAcceptablePictureSize(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}
