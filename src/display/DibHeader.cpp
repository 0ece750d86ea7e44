/*
 * Reads and writes little-endian integers by shifting single bytes, so the result does not depend
 * on the host's byte order. It also maps the 40-byte information header field by field at fixed
 * offsets. Read and Write use the same offsets (0, 4, 8, 12, 14, 16, 20, 24, 28, 32, 36), so a
 * header written and read back comes out equal.
 */
#include "display/DibHeader.h"

std::uint16_t ReadLe16(const std::uint8_t* bytes) {
    // The first byte is the low one: bytes 34 12 give 0x1234.
    return std::uint16_t(bytes[0] | (bytes[1] << 8));
}

std::uint32_t ReadLe32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) |
           (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24);
}

void WriteLe16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = std::uint8_t(value);
    bytes[1] = std::uint8_t(value >> 8);
}

void WriteLe32(std::uint8_t* bytes, std::uint32_t value) {
    // Writes the lowest byte first, the mirror of ReadLe32.
    for (int i = 0; i < 4; ++i)
        bytes[i] = std::uint8_t(value >> (8 * i));
}

DibHeader DibHeader::Read(const std::uint8_t* bytes) {
    DibHeader header;
    header.headerSize = ReadLe32(bytes);
    // The signed fields are read as unsigned and then converted. Bytes 9C FF FF FF give -100, a
    // top-down height.
    header.width = std::int32_t(ReadLe32(bytes + 4));
    header.height = std::int32_t(ReadLe32(bytes + 8));
    header.planes = ReadLe16(bytes + 12);
    header.bitsPerPixel = ReadLe16(bytes + 14);
    header.compression = ReadLe32(bytes + 16);
    header.imageSize = ReadLe32(bytes + 20);
    header.xPixelsPerMeter = std::int32_t(ReadLe32(bytes + 24));
    header.yPixelsPerMeter = std::int32_t(ReadLe32(bytes + 28));
    header.colorsUsed = ReadLe32(bytes + 32);
    header.colorsImportant = ReadLe32(bytes + 36);
    return header;
}

void DibHeader::Write(std::uint8_t* bytes) const {
    WriteLe32(bytes, headerSize);
    WriteLe32(bytes + 4, std::uint32_t(width));
    WriteLe32(bytes + 8, std::uint32_t(height));
    WriteLe16(bytes + 12, planes);
    WriteLe16(bytes + 14, bitsPerPixel);
    WriteLe32(bytes + 16, compression);
    WriteLe32(bytes + 20, imageSize);
    WriteLe32(bytes + 24, std::uint32_t(xPixelsPerMeter));
    WriteLe32(bytes + 28, std::uint32_t(yPixelsPerMeter));
    WriteLe32(bytes + 32, colorsUsed);
    WriteLe32(bytes + 36, colorsImportant);
}
