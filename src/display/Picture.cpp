/*
 * Reads pixels out of a PictureView and works out the sizes a picture is shown at. PixelAt turns a
 * top-down row number into the bottom-up stored row. It then reads a palette index packed inside a
 * byte, a blue-green-red triple, or a little-endian word cut up by the masks. FitInside gives the
 * size a picture is scaled to, and ScaleDenominator gives the coarsest power-of-two reduction that
 * still reaches that size.
 */
#include "display/Picture.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace {

std::uint32_t ReadLittleEndian(const std::uint8_t* bytes, int count) {
    std::uint32_t value = 0;
    // Bytes are taken from the last to the first, so bytes[0] ends up lowest: {0x34, 0x12} gives
    // 0x1234.
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// Scales the masked field of a pixel to 0..255, so that a 5-bit 31 becomes 255.
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const std::uint32_t value = (pixel & mask) >> shift;
    // A field of 8 bits or more keeps only its top 8 bits.
    if (bits >= 8)
        return std::uint8_t(value >> (bits - 8));
    const std::uint32_t top = (std::uint32_t{1} << bits) - 1;
    // A narrow field is stretched with rounding: the 5-bit value 16 gives (16*255+15)/31 = 132.
    return std::uint8_t((value * 255 + top / 2) / top);
}

} // namespace

PictureColor PixelAt(const PictureView& picture, int x, int y) {
    assert(x >= 0 && x < picture.width && y >= 0 && y < picture.height);
    const std::size_t storedRow = std::size_t(picture.height - 1 - y);
    const std::uint8_t* row = picture.rows.data() + storedRow * picture.stride;
    const int bits = picture.bitsPerPixel;
    if (bits <= 8) {
        const std::size_t bitOffset = std::size_t(x) * std::size_t(bits);
        // Indices are packed from the high bits down: at 4 bits, x=2 reads the high nibble of byte
        // 1 (shift 4) and x=3 its low nibble (shift 0).
        const int shift = 8 - bits - int(bitOffset % 8);
        const unsigned index = (row[bitOffset / 8] >> shift) & ((1u << bits) - 1);
        return index < picture.palette.size() ? picture.palette[index] : PictureColor{};
    }
    const std::uint8_t* pixel = row + std::size_t(x) * std::size_t(bits / 8);
    if (bits == 24)
        return {pixel[2], pixel[1], pixel[0]};
    const std::uint32_t value = ReadLittleEndian(pixel, bits / 8);
    return {Channel(value, picture.redMask), Channel(value, picture.greenMask),
            Channel(value, picture.blueMask)};
}

PictureBox FitInside(int width, int height, PictureBox box) {
    if (!box.IsLimit() || width <= 0 || height <= 0 || (width <= box.width && height <= box.height))
        return {width, height};
    // Whichever side is tighter decides; the other follows, rounded to the nearest pixel.
    const std::int64_t w = width, h = height;
    // Proportions are compared by cross-multiplying in 64 bits; 400×300 in a 100×100 box has width
    // deciding, and the height is (300*100+200)/400 = 75, so the result is 100×75.
    if (w * box.height >= h * box.width)
        return {box.width, int(std::max<std::int64_t>(1, (h * box.width + w / 2) / w))};
    return {int(std::max<std::int64_t>(1, (w * box.height + h / 2) / h)), box.height};
}

int ScaleDenominator(int width, int height, PictureBox box) {
    const PictureBox fitted = FitInside(width, height, box);
    int denominator = 1;
    for (int next = 2; next <= 8; next *= 2) {
        // The decoder rounds a scaled side up.
        const int scaledWidth = (width + next - 1) / next;
        const int scaledHeight = (height + next - 1) / next;
        // For 400×300 fitted to 100×75: halving gives 200×150, quartering gives 100×75, and
        // eighths give 50×38, which is too small, so the result is 4.
        if (scaledWidth < fitted.width || scaledHeight < fitted.height)
            break;
        denominator = next;
    }
    return denominator;
}
