#pragma once

#include <QColor>
#include <cstdint>

namespace controls {

// Colours travel through settings and the display contract as 0x00BBGGRR.
inline QColor ColorFromRef(std::uint32_t ref) {
    return QColor(int(ref & 0xFFu), int((ref >> 8) & 0xFFu), int((ref >> 16) & 0xFFu));
}

inline std::uint32_t RefFromColor(const QColor& colour) {
    return std::uint32_t(colour.red()) | (std::uint32_t(colour.green()) << 8) |
           (std::uint32_t(colour.blue()) << 16);
}

} // namespace controls
