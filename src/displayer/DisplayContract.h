#pragma once

// The boundary between the program and a displayer library. Both sides compile this
// header; nothing here may depend on Qt, and nothing allocated on one side is ever
// freed on the other: texts cross as borrowed const char*, the result carries its
// texts in arrays the caller owns, fonts are created and released by the surface.

#include <cstdint>

// 0x00BBGGRR: red in the low byte.
using DisplayColor = std::uint32_t;

// Pixels; right and bottom are exclusive.
struct DisplayRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

// The shown entry. An empty string, or a null pointer, is an empty field. Line breaks
// inside a text may be "\n" or "\r\n".
struct DisplayTexts {
    const char* firstName;
    const char* lastName;
    const char* fullName;
    const char* companyName;
    const char* homePhone;
    const char* workPhone;
    const char* mobilePhone;
    const char* faxNumber;
    const char* pagerNumber;
    const char* streetAddress;
    const char* cityLine;
    const char* country;
    const char* emailAddress;
    const char* note;
    const char* homepage;
    const char* picture;
    const char* title;
};

struct DisplayStyle {
    DisplayColor textColor;
    DisplayColor backgroundColor;
    const char* fontFace;
    DisplayColor linkColor;
    std::int32_t maximized;
    std::int32_t pictureWidth;
    std::int32_t pictureHeight;
    const char* workLabel;
    const char* homeLabel;
    const char* faxLabel;
    const char* pagerLabel;
    const char* mobileLabel;
};

// Measured by the host just before each call. All but item are in the main window's
// client coordinates; item is the display window's own client area.
struct DisplayLayout {
    DisplayRect hostArea;
    DisplayRect nameList;
    DisplayRect groupSelector;
    DisplayRect item;
    DisplayRect window;
};

inline constexpr int kDisplayResultTextSize = 128;

struct DisplayResult {
    DisplayRect closeArea;
    DisplayRect maximizeArea;
    DisplayRect restoreArea;
    DisplayRect linkArea;
    char creator[kDisplayResultTextSize];
    char comments[kDisplayResultTextSize];
    std::int32_t pictureLeft;
    std::int32_t pictureTop;
};

struct DisplaySize {
    std::int32_t width;
    std::int32_t height;
};

struct DisplayFontMetrics {
    std::int32_t height;
    std::int32_t externalLeading;
};

enum class DisplayFontFamily : std::int32_t { Any, SansSerif };

struct DisplayFontRequest {
    const char* face;    // empty: the platform's default face
    std::int32_t height; // 0: the face's normal size
    std::int32_t weight; // 400 normal, 700 bold
    std::int32_t underline;
    DisplayFontFamily family;
};

// A font made by the surface. 0 is no font.
using DisplayFontId = std::int32_t;

enum class DisplayTextLayout : std::int32_t {
    SingleLine, // line breaks are not honoured
    MultiLine,  // broken only at the text's own line breaks
    WordWrap,   // also broken between words to fit the rectangle's width
};

// An 8-bit palette image owned by the displayer, lent for one call.
struct DisplayBitmap {
    std::int32_t width;
    std::int32_t height;
    const std::uint8_t* pixels; // rows top-down, width bytes each
    const DisplayColor* palette;
    std::int32_t paletteSize;
};

// The display window's painter for one paint, already clipped to the window.
class DrawSurface {
public:
    virtual ~DrawSurface() = default;

    virtual void Fill(const DisplayRect& rect, DisplayColor color) = 0;
    // One pixel wide, on the rectangle's outermost pixels.
    virtual void Frame(const DisplayRect& rect, DisplayColor topLeft, DisplayColor bottomRight) = 0;
    // Copies the whole bitmap at its natural size. False when the surface could not
    // prepare it; nothing is drawn then.
    virtual bool PutBitmap(std::int32_t x, std::int32_t y, const DisplayBitmap& bitmap) = 0;

    virtual void UseTransparentBackground() = 0;
    virtual void UseTextColor(DisplayColor color) = 0;

    // 0 when the font cannot be made.
    virtual DisplayFontId MakeFont(const DisplayFontRequest& request) = 0;
    // Returns the font it replaces, for putting back later. Selecting 0 changes nothing
    // and returns 0.
    virtual DisplayFontId UseFont(DisplayFontId font) = 0;
    // Only for fonts from MakeFont that are no longer selected.
    virtual void DropFont(DisplayFontId font) = 0;
    // Of the selected font.
    virtual DisplayFontMetrics Metrics() = 0;

    // wrapWidth counts only for WordWrap.
    virtual DisplaySize Measure(const char* text, DisplayTextLayout layout,
                                std::int32_t wrapWidth) = 0;
    // Left and top aligned, in the selected font and text colour, clipped to rect.
    virtual void PutText(const char* text, const DisplayRect& rect, DisplayTextLayout layout) = 0;
};

// The display window itself.
class HostWindow {
public:
    virtual ~HostWindow() = default;

    // To rect in main window client coordinates, repainting at once; the repaint may
    // call the displayer again before this returns.
    virtual void Move(const DisplayRect& rect) = 0;
    // A modal box with an OK button.
    virtual void Alert(const char* text, const char* caption) = 0;
};

extern "C" {
// The displayer's one export. The records are read during the call only.
__attribute__((visibility("default"))) DisplayResult
DrawDisplay(DrawSurface& surface, const DisplayTexts& texts, const DisplayStyle& style,
            const DisplayLayout& layout, HostWindow& host);
}

// What the host binds with dlsym("DrawDisplay").
using DrawDisplayFunction = DisplayResult (*)(DrawSurface&, const DisplayTexts&,
                                              const DisplayStyle&, const DisplayLayout&,
                                              HostWindow&);

inline constexpr const char* kDrawDisplaySymbol = "DrawDisplay";
