#pragma once

#include <QString>
#include <cstdint>

// The main window's own colours (0x00BBGGRR) and name, shared by its source files.
namespace mainwindow {

inline constexpr std::uint32_t kBandColour = 0xFE7C00;
inline constexpr std::uint32_t kEdgeColour = 0x774400;
inline constexpr std::uint32_t kCaptionText = 0xFFFFFF;

inline QString AppName() {
    return QStringLiteral("Orvanta");
}

} // namespace mainwindow
