#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

namespace orvtest {

// Anti-aliased text blends its colour into what lies behind it, by amounts that depend
// on the fonts a machine has: a glyph need not own a single pixel of exactly its
// colour. A pixel shows `colour` over `background` when it lies on the way from the
// background to that colour, at least half way, and not much off that way.
inline bool ShowsInk(const QColor& pixel, const QColor& background, const QColor& colour) {
    const double way[3] = {double(colour.red() - background.red()),
                           double(colour.green() - background.green()),
                           double(colour.blue() - background.blue())};
    const double seen[3] = {double(pixel.red() - background.red()),
                            double(pixel.green() - background.green()),
                            double(pixel.blue() - background.blue())};
    double length2 = 0;
    double along = 0;
    for (int i = 0; i < 3; ++i) {
        length2 += way[i] * way[i];
        along += way[i] * seen[i];
    }
    if (length2 == 0)
        return false; // a colour equal to the background cannot be seen
    const double share = along / length2;
    if (share < 0.5 || share > 1.2)
        return false;
    double off2 = 0;
    for (int i = 0; i < 3; ++i)
        off2 += (seen[i] - share * way[i]) * (seen[i] - share * way[i]);
    return off2 <= 0.04 * length2; // within a fifth of the way from the line
}

// The smallest rectangle of the pixels that show `colour`; null when none does.
inline QRect InkArea(const QImage& image, const QColor& background, const QColor& colour) {
    QRect found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ShowsInk(image.pixelColor(x, y), background, colour))
                found |= QRect(x, y, 1, 1);
    return found;
}

inline bool HasInk(const QImage& image, const QColor& background, const QColor& colour) {
    return !InkArea(image, background, colour).isNull();
}

// Whether every pixel is the background: text in the background's own colour.
inline bool OnlyBackground(const QImage& image, const QColor& background) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() != background.rgb())
                return false;
    return true;
}

} // namespace orvtest
