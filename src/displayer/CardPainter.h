#pragma once

#include "ButtonsBitmap.h"
#include "DisplayContract.h"

namespace displayer {

inline constexpr const char* kBoxCaption = "orvdisplay";
inline constexpr const char* kCreator = "The Orvanta developers";
inline constexpr const char* kComments = "Default Displayer(v1.01)";

// Draws the card, sizes the host window and reports the clickable areas. Everything it
// needs lives in this call, so a repaint nested inside a window move is harmless.
DisplayResult PaintCard(DrawSurface& surface, const DisplayTexts& texts, const DisplayStyle& style,
                        const DisplayLayout& layout, HostWindow& host,
                        const BitmapResource& buttons);

} // namespace displayer
