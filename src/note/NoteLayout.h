#pragma once

#include "note/NoteText.h"

#include <QFont>
#include <QFontMetrics>
#include <QRect>

// Where a note's texts go, measured with the fonts it draws with: the body sets the
// width, the note text wraps inside it, and the window fits around both.
struct CNoteLayout {
    QString drawn; // the body, an empty line for the link, the note
    QRect text;    // where drawn is drawn, word-wrapped
    QRect link;    // empty when there is no home page
    QSize window;
};

// The fixed look of a note.
namespace notelook {
inline constexpr int kMargin = 5;
// Beyond the text, the window's extra width and height.
inline constexpr int kExtraWidth = 15;
inline constexpr int kExtraHeight = 25;
QFont TextFont();
QFont LinkFont();
} // namespace notelook

CNoteLayout LayOutNote(const note::CNoteText& text, const QFontMetrics& font,
                       const QFontMetrics& linkFont);
