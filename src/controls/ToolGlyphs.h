#pragma once

#include <QImage>

namespace artwork {

enum class ToolGlyph { Add, Call, Email, Delete, Print, Find, Exit };
enum class GlyphLook { Normal, Highlight, Disabled };

// Edge of a tool glyph in device-independent pixels.
constexpr int kToolGlyphSize = 24;

// One tool glyph, drawn for the blue header: light shapes with coloured accents and a
// soft shadow; brighter with a glow when highlighted, grey when disabled.
QImage RenderToolGlyph(ToolGlyph glyph, GlyphLook look, qreal devicePixelRatio);

} // namespace artwork
