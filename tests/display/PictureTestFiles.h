/*
 * Helpers for picture tests. They find and read files under the pictures test-data folder, write a
 * byte vector back to a path, and compare pictures. Comparison works on pixels packed as 0xRRGGBB
 * or on the largest single-channel difference between two colours. Byte vectors and std::string
 * are converted by copying byte for byte.
 */
#pragma once

#include "TestFiles.h"
#include "display/Picture.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace orvtest {

inline std::string PicturePath(const QString& name) {
    return DataPath(QStringLiteral("pictures/") + name).toStdString();
}

inline std::vector<std::uint8_t> PictureBytes(const QString& name) {
    const std::string bytes = ReadBytes(DataPath(QStringLiteral("pictures/") + name));
    return {bytes.begin(), bytes.end()};
}

inline void WritePicture(const QString& path, const std::vector<std::uint8_t>& bytes) {
    WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

inline quint32 Rgb(PictureColor color) {
    // Red goes in bits 16-23, green in 8-15 and blue in 0-7, e.g. red 0x12, green 0x34, blue 0x56
    // gives 0x123456.
    return (quint32(color.red) << 16) | (quint32(color.green) << 8) | color.blue;
}

// Every pixel, top row first, as 0xRRGGBB.
inline QList<quint32> AllPixels(const PictureView& picture) {
    QList<quint32> pixels;
    // Rows run in the outer loop, so the list is row-major: index y * width + x.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            pixels << Rgb(PixelAt(picture, x, y));
    return pixels;
}

// The largest difference of one channel between two colours.
inline int ColorDistance(PictureColor a, PictureColor b) {
    // Absolute difference of two channel values, taken through int.
    const auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    // E.g. (10, 200, 30) against (15, 190, 30) gives max(5, 10, 0) = 10.
    return std::max({d(a.red, b.red), d(a.green, b.green), d(a.blue, b.blue)});
}

} // namespace orvtest
