#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>

// The twenty colours every colour picker of the process offers, ordered by recent
// use: a colour taken from outside the palette replaces the least recently used cell.
class CColorPalette {
public:
    static constexpr int kCells = 20;

    CColorPalette();

    // The one palette the pickers share; it lives for the run and is never saved.
    static CColorPalette& Shared();

    // Back to the colours and ranks the program starts with.
    void Reset();

    std::uint32_t Colour(int cell) const { return colours_[std::size_t(cell)]; }
    // 1 = most recently used, 20 = least recently used; always a permutation of 1 to 20.
    int Rank(int cell) const { return ranks_[std::size_t(cell)]; }

    // Marks a cell as just used: the cells used more recently than it move back one
    // place, it becomes the most recent.
    void Use(int cell);
    // A colour from the chooser: the cell that already holds it, or else the least
    // recently used cell, which takes it. The cell is marked as used; returns it.
    int UseColour(std::uint32_t colour);

private:
    std::array<std::uint32_t, kCells> colours_{};
    std::array<int, kCells> ranks_{};
};

// Where a popup of the given size opens for a button: below it, or above it when it
// would leave the screen at the bottom; moved left to stay inside the screen's right
// edge (and never past its left edge). All in screen coordinates.
QPoint PlacePopup(const QRect& button, const QSize& popup, const QRect& screen);
