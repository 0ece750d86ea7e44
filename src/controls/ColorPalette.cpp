/*
 * Keeps a 20-cell colour palette with a use rank for each cell, 1 the most recent and 20 the
 * least, and places a popup beside a button on screen. UseColour finds the colour's cell or
 * overwrites the least recently used one, then Use gives that cell rank 1 and moves every more
 * recent cell down one.
 */
#include "controls/ColorPalette.h"

#include <algorithm>

namespace {

constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    // Packs as 0x00BBGGRR, red in the low byte.
    return r | (g << 8) | (b << 16);
}

struct InitialCell {
    std::uint32_t colour;
    int rank;
};

constexpr std::array<InitialCell, CColorPalette::kCells> kInitial = {{
    {Rgb(0, 0, 0), 1},        {Rgb(128, 0, 0), 3},      {Rgb(0, 128, 0), 5},
    {Rgb(128, 128, 0), 7},    {Rgb(0, 0, 128), 9},      {Rgb(128, 0, 128), 11},
    {Rgb(0, 128, 128), 13},   {Rgb(192, 192, 192), 15}, {Rgb(192, 220, 192), 17},
    {Rgb(166, 202, 240), 19}, {Rgb(255, 251, 240), 20}, {Rgb(160, 160, 164), 18},
    {Rgb(128, 128, 128), 16}, {Rgb(255, 0, 0), 14},     {Rgb(0, 255, 0), 12},
    {Rgb(255, 255, 0), 10},   {Rgb(0, 0, 255), 8},      {Rgb(255, 0, 255), 6},
    {Rgb(0, 255, 255), 4},    {Rgb(255, 255, 255), 2},
}};

} // namespace

CColorPalette::CColorPalette() {
    Reset();
}

CColorPalette& CColorPalette::Shared() {
    static CColorPalette palette;
    return palette;
}

void CColorPalette::Reset() {
    for (std::size_t i = 0; i < kInitial.size(); ++i) {
        colours_[i] = kInitial[i].colour;
        ranks_[i] = kInitial[i].rank;
    }
}

void CColorPalette::Use(int cell) {
    if (cell < 0 || cell >= kCells)
        return;
    const int rank = ranks_[std::size_t(cell)];
    for (int& other : ranks_) {
        if (other < rank)
            ++other;
    }
    ranks_[std::size_t(cell)] = 1;
}

int CColorPalette::UseColour(std::uint32_t colour) {
    // The top byte is dropped, so 0xFF0000FF matches red, 0x0000FF.
    colour &= 0xFFFFFFu;
    auto found = std::find(colours_.begin(), colours_.end(), colour);
    if (found == colours_.end()) {
        // A new colour replaces the cell with the highest rank; at first that is cell 10, rank 20.
        found =
            colours_.begin() + (std::max_element(ranks_.begin(), ranks_.end()) - ranks_.begin());
        *found = colour;
    }
    const int cell = int(found - colours_.begin());
    Use(cell);
    return cell;
}

QPoint PlacePopup(const QRect& button, const QSize& popup, const QRect& screen) {
    QPoint at(button.left(), button.bottom() + 1);
    // The popup goes below the button, or above it when it would pass the screen bottom; it is
    // then shifted left to fit, and the clamp to the screen's top-left wins when the popup is
    // larger than the screen.
    if (at.y() + popup.height() > screen.bottom() + 1)
        at.setY(button.top() - popup.height());
    if (at.x() + popup.width() > screen.right() + 1)
        at.setX(screen.right() + 1 - popup.width());
    at.setX(std::max(at.x(), screen.left()));
    at.setY(std::max(at.y(), screen.top()));
    return at;
}
