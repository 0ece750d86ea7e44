#pragma once

#include <cstddef>
#include <cstdint>

// The 40-byte information header that starts a device-independent bitmap, in our own
// field names. All values are little-endian on disk and in memory blocks.
struct DibHeader {
    static constexpr std::size_t kSize = 40;

    std::uint32_t headerSize = kSize;
    std::int32_t width = 0;
    std::int32_t height = 0; // positive: the first stored row is the lowest; negative: the top
    std::uint16_t planes = 1;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::int32_t xPixelsPerMeter = 0;
    std::int32_t yPixelsPerMeter = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t colorsImportant = 0;

    // bytes must hold at least kSize bytes.
    static DibHeader Read(const std::uint8_t* bytes);
    void Write(std::uint8_t* bytes) const;
};

// Compression values we understand: none, runs of 8 or 4-bit indices, and 16 or
// 32-bit pixels cut up by masks.
inline constexpr std::uint32_t kDibUncompressed = 0;
inline constexpr std::uint32_t kDibRunLength8 = 1;
inline constexpr std::uint32_t kDibRunLength4 = 2;
inline constexpr std::uint32_t kDibBitFields = 3;

std::uint16_t ReadLe16(const std::uint8_t* bytes);
std::uint32_t ReadLe32(const std::uint8_t* bytes);
void WriteLe16(std::uint8_t* bytes, std::uint16_t value);
void WriteLe32(std::uint8_t* bytes, std::uint32_t value);
