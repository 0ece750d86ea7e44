#pragma once

#include "DisplayContract.h"

#include <cstddef>
#include <optional>

namespace displayer {

// A bitmap as the library stores it: raw figures that are checked before use.
struct BitmapResource {
    std::int32_t width;
    std::int32_t height;
    const std::uint8_t* pixels;
    std::size_t pixelCount;
    const DisplayColor* palette;
    std::size_t paletteSize;
};

// The restore, maximize and close faces of the title bar, side by side.
const BitmapResource& ButtonsBitmap();

// Nothing when the figures do not describe a whole 8-bit image over its palette.
std::optional<DisplayBitmap> LoadBitmap(const BitmapResource& resource);

} // namespace displayer
