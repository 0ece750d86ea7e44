/*
 * Decides whether a stored main-window rectangle can be reused and fits it onto one screen. It
 * rejects a missing position, absurd sizes and a rectangle covering the primary screen. It then
 * picks the screen whose available area overlaps the window plus its title bar the most, and
 * shrinks and moves the rectangle into that area. Edges are held in 64 bits so that sums of stored
 * ints cannot overflow.
 */
#include "settings/WindowGeometry.h"

#include <algorithm>
#include <cstdint>

namespace {

// Stored values may be anything an int holds; sums are taken in 64 bits.
struct Span {
    std::int64_t left, top, right, bottom; // right and bottom exclusive
};

Span SpanOf(const QRect& rect) {
    // Right and bottom are left plus width and top plus height, one past the last pixel, unlike
    // QRect::right().
    return {rect.left(), rect.top(), std::int64_t(rect.left()) + rect.width(),
            std::int64_t(rect.top()) + rect.height()};
}

std::int64_t Overlap(const Span& a, const Span& b) {
    const std::int64_t width = std::min(a.right, b.right) - std::max(a.left, b.left);
    const std::int64_t height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    // Example: x spans 0..100 and 50..200 overlap by 50; spans that only touch or lie apart give
    // 0.
    return width > 0 && height > 0 ? width * height : 0;
}

} // namespace

std::optional<QRect> UsableWindowRect(const StoredWindowRect& stored,
                                      const QList<ScreenArea>& screens, int titleRoom) {
    if (!stored.hasPosition || screens.isEmpty() || stored.width <= 0 || stored.height <= 0)
        return std::nullopt;

    QRect desk;
    // desk is the bounding rectangle of all screens, so gaps between screens count towards its
    // size.
    for (const ScreenArea& screen : screens)
        desk |= screen.whole;
    // A side this long was never a real window; shrinking it would only hide the fault.
    if (std::int64_t(stored.width) > 2 * std::int64_t(desk.width()) ||
        std::int64_t(stored.height) > 2 * std::int64_t(desk.height()))
        return std::nullopt;

    const Span window{stored.x, stored.y, std::int64_t(stored.x) + stored.width,
                      std::int64_t(stored.y) + stored.height};
    const Span primary = SpanOf(screens.front().whole);
    // Only the primary screen is tested for being fully covered.
    if (window.left <= primary.left && window.top <= primary.top && window.right >= primary.right &&
        window.bottom >= primary.bottom)
        return std::nullopt;

    // The frame's title bar sits above the stored rectangle and must be seen too.
    const Span framed{window.left, window.top - titleRoom, window.right, window.bottom};
    const ScreenArea* best = nullptr;
    std::int64_t bestOverlap = 0;
    for (const ScreenArea& screen : screens) {
        const std::int64_t overlap = Overlap(framed, SpanOf(screen.available));
        // The strict comparison keeps the first of equally good screens, and leaves best null when
        // nothing overlaps.
        if (overlap > bestOverlap) {
            best = &screen;
            bestOverlap = overlap;
        }
    }
    if (best == nullptr)
        return std::nullopt;

    const QRect area = best->available;
    // The title room is capped so that at least one pixel row is left for the window.
    const int room = std::clamp(titleRoom, 0, std::max(0, area.height() - 1));
    const int width = std::min(stored.width, area.width());
    const int height = std::min(stored.height, area.height() - room);
    // Example: available area 0,0 1920x1040, titleRoom 30, stored 1800,100 at 400x300. Width stays
    // 400 and x is clamped to 1520; y stays 100, which lies between 30 and 740.
    const std::int64_t x =
        std::clamp<std::int64_t>(stored.x, area.left(), area.left() + area.width() - width);
    const std::int64_t y =
        std::clamp<std::int64_t>(stored.y, area.top() + room, area.top() + area.height() - height);
    return QRect(int(x), int(y), width, height);
}
