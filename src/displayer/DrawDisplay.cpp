/*
 * Hands every record of the exported call, with a ButtonsBitmap() value, straight to
 * displayer::PaintCard and returns what PaintCard returns.
 */
#include "ButtonsBitmap.h"
#include "CardPainter.h"
#include "DisplayContract.h"

extern "C" DisplayResult DrawDisplay(DrawSurface& surface, const DisplayTexts& texts,
                                     const DisplayStyle& style, const DisplayLayout& layout,
                                     HostWindow& host) {
    return displayer::PaintCard(surface, texts, style, layout, host, displayer::ButtonsBitmap());
}
