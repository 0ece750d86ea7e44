#pragma once

#include "DisplayTestTypes.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvtest {

// Fixed font figures: every character of a font is equally wide.
struct FakeFontFigures {
    int height;
    int externalLeading;
    int charWidth;
};

struct RecordedFont {
    std::string face;
    int height = 0;
    int weight = 0;
    bool underline = false;
    DisplayFontFamily family = DisplayFontFamily::Any;

    bool operator==(const RecordedFont&) const = default;
};

struct RecordedText {
    std::string text;
    DisplayRect rect;
    DisplayTextLayout layout;
    bool ownFont;      // the surface's own font, not one the displayer made
    RecordedFont font; // when not ownFont
    DisplayColor color;
    bool transparent;

    bool operator==(const RecordedText&) const = default;
};

struct RecordedFill {
    DisplayRect rect;
    DisplayColor color;

    bool operator==(const RecordedFill&) const = default;
};

struct RecordedFrame {
    DisplayRect rect;
    DisplayColor topLeft;
    DisplayColor bottomRight;

    bool operator==(const RecordedFrame&) const = default;
};

struct RecordedBitmap {
    int x;
    int y;
    int width;
    int height;
    std::vector<std::uint8_t> pixels;
    std::vector<DisplayColor> palette;

    DisplayColor ColorAt(int column, int row) const;
    bool operator==(const RecordedBitmap&) const = default;
};

// A painter that keeps a log instead of pixels. Its own font and every font made on it
// have fixed figures, so measured layouts are known to the pixel; word wrap breaks
// inside a word only when it alone is wider than the line, as the program's surface
// does. It also notes every misuse of its font protocol, and what a call leaves behind.
class RecordingSurface final : public DrawSurface {
public:
    static constexpr DisplayFontId kOwnFont = 1;

    FakeFontFigures ownFigures{16, 3, 8};
    FakeFontFigures madeFigures{13, 2, 6};
    bool refuseBitmaps = false;

    std::vector<RecordedFill> fills;
    std::vector<RecordedFrame> frames;
    std::vector<RecordedBitmap> bitmaps;
    std::vector<RecordedText> texts;
    std::vector<RecordedFont> madeFonts;

    void Fill(const DisplayRect& rect, DisplayColor color) override;
    void Frame(const DisplayRect& rect, DisplayColor topLeft, DisplayColor bottomRight) override;
    bool PutBitmap(std::int32_t x, std::int32_t y, const DisplayBitmap& bitmap) override;
    void UseTransparentBackground() override;
    void UseTextColor(DisplayColor color) override;
    DisplayFontId MakeFont(const DisplayFontRequest& request) override;
    DisplayFontId UseFont(DisplayFontId font) override;
    void DropFont(DisplayFontId font) override;
    DisplayFontMetrics Metrics() override;
    DisplaySize Measure(const char* text, DisplayTextLayout layout,
                        std::int32_t wrapWidth) override;
    void PutText(const char* text, const DisplayRect& rect, DisplayTextLayout layout) override;

    // Misuse seen so far, plus fonts still alive or a font other than the surface's own
    // still selected. Empty after a well-behaved call.
    std::vector<std::string> Faults() const;

    // Everything drawn, for comparing two calls.
    bool SameDrawingAs(const RecordingSurface& other) const;

    int TextWidth(std::string_view text, bool ownFont) const;
    const RecordedText* FindText(std::string_view text) const;

private:
    const FakeFontFigures& SelectedFigures() const;

    std::map<DisplayFontId, RecordedFont> alive_;
    DisplayFontId nextId_ = kOwnFont + 1;
    DisplayFontId selected_ = kOwnFont;
    DisplayColor textColor_ = 0;
    bool transparent_ = false;
    std::vector<std::string> faults_;
};

} // namespace orvtest
