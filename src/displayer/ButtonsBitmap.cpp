/*
 * Builds the title-bar button picture at compile time from character art, and checks any bitmap
 * resource before it is drawn. Each art character's position in the palette keys becomes that
 * pixel's palette index. ButtonsBitmap hands out one static resource over the rasterized pixels
 * and the palette, and LoadBitmap turns a resource's raw figures into a DisplayBitmap only when
 * they describe a whole image whose indices all fall inside its palette.
 */
#include "ButtonsBitmap.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace displayer {

namespace {

// One character per pixel; the palette below gives each its colour.
constexpr std::string_view kPaletteKeys = ".#Bwd";
// The i-th colour belongs to the i-th key, so the two must keep the same order.
constexpr std::array<DisplayColor, kPaletteKeys.size()> kPalette = {
    0x00C8D0D4, // face, light grey
    0x00000000, // glyph
    0x00F40000, // separator, blue
    0x00FFFFFF, // lit edge
    0x00808080, // shadowed edge
};

// Three 15-pixel faces with a one-pixel 'B' column between each pair: 47 pixels wide and 14 rows
// tall.
constexpr std::string_view kArt[] = {
    "wwwwwwwwwwwwwwdBwwwwwwwwwwwwwwdBwwwwwwwwwwwwwwd",
    "w.............dBw.............dBw.............d",
    "w....######...dBw..#########..dBw.............d",
    "w....######...dBw..#########..dBw..##.....##..d",
    "w....#....#...dBw..#.......#..dBw...##...##...d",
    "w..######.#...dBw..#.......#..dBw....##.##....d",
    "w..######.#...dBw..#.......#..dBw.....###.....d",
    "w..#....###...dBw..#.......#..dBw.....###.....d",
    "w..#....#.....dBw..#.......#..dBw....##.##....d",
    "w..#....#.....dBw..#.......#..dBw...##...##...d",
    "w..######.....dBw..#########..dBw..##.....##..d",
    "w.............dBw.............dBw.............d",
    "w.............dBw.............dBw.............d",
    "dddddddddddddddBdddddddddddddddBddddddddddddddd",
};

constexpr std::size_t kWidth = kArt[0].size();
constexpr std::size_t kHeight = std::size(kArt);

// Runs during constant evaluation, so reaching either throw makes kPixels fail to compile instead
// of failing at run time.
constexpr std::array<std::uint8_t, kWidth * kHeight> Rasterize() {
    std::array<std::uint8_t, kWidth * kHeight> pixels{};
    for (std::size_t y = 0; y < kHeight; ++y) {
        if (kArt[y].size() != kWidth)
            throw "every row of the art must be as wide as the first";
        for (std::size_t x = 0; x < kWidth; ++x) {
            // The key's position is the index: '.' gives 0 and 'd' gives 4.
            const std::size_t index = kPaletteKeys.find(kArt[y][x]);
            if (index == std::string_view::npos)
                throw "the art uses a character that has no palette entry";
            pixels[y * kWidth + x] = static_cast<std::uint8_t>(index);
        }
    }
    return pixels;
}

constexpr auto kPixels = Rasterize();

} // namespace

const BitmapResource& ButtonsBitmap() {
    // Static, so the returned reference stays valid for the whole program.
    static constexpr BitmapResource resource{static_cast<std::int32_t>(kWidth),
                                             static_cast<std::int32_t>(kHeight),
                                             kPixels.data(),
                                             kPixels.size(),
                                             kPalette.data(),
                                             kPalette.size()};
    return resource;
}

std::optional<DisplayBitmap> LoadBitmap(const BitmapResource& resource) {
    if (resource.width <= 0 || resource.height <= 0 || !resource.pixels || !resource.palette)
        return std::nullopt;
    // Indices are single bytes, so more than 256 colours could never be used, and an empty palette
    // leaves no index valid.
    if (resource.paletteSize == 0 || resource.paletteSize > 256)
        return std::nullopt;
    const auto area =
        static_cast<std::size_t>(resource.width) * static_cast<std::size_t>(resource.height);
    if (resource.pixelCount != area)
        return std::nullopt;
    const auto* end = resource.pixels + resource.pixelCount;
    // Every index must be below paletteSize: with 5 colours only 0 to 4 pass.
    if (std::any_of(resource.pixels, end,
                    [&](std::uint8_t index) { return index >= resource.paletteSize; }))
        return std::nullopt;
    return DisplayBitmap{resource.width, resource.height, resource.pixels, resource.palette,
                         static_cast<std::int32_t>(resource.paletteSize)};
}

} // namespace displayer
