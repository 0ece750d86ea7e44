#pragma once

#include "controls/ColorPalette.h"

#include <QList>

namespace orvtest {

// The palette's ranks and colours, cell by cell, for compact comparisons.
inline QList<int> Ranks(const CColorPalette& palette) {
    QList<int> ranks;
    for (int cell = 0; cell < CColorPalette::kCells; ++cell)
        ranks << palette.Rank(cell);
    return ranks;
}

inline QList<quint32> Colours(const CColorPalette& palette) {
    QList<quint32> colours;
    for (int cell = 0; cell < CColorPalette::kCells; ++cell)
        colours << palette.Colour(cell);
    return colours;
}

} // namespace orvtest
