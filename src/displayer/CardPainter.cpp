#include "CardPainter.h"

#include "CardText.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace displayer {

namespace {

constexpr DisplayColor kTitleBarColor = 0x00FE7C00;
constexpr DisplayColor kTitleTextColor = 0x00FFFFFF;
constexpr DisplayColor kFrameTopLeftColor = 0x0088E2EB;
constexpr DisplayColor kFrameBottomRightColor = 0x0092ECF5;
constexpr std::int32_t kNormalWeight = 400;

// Coordinates are worked out in 64 bits so that absurd figures from the host clamp
// instead of overflowing.
using Coord = std::int64_t;

struct Box {
    Coord left, top, right, bottom;
};

// Text starts this far in from the card's left edge and keeps as much from its right
// and bottom edges.
constexpr Coord kMargin = 5;
constexpr Coord kTitleLeft = 3;
// Between the end of the title and the window buttons.
constexpr Coord kTitleGap = 5;
// The narrowest text a card gets, however small the main window.
constexpr Coord kMinTextWidth = 40;

std::int32_t Narrow(Coord value) {
    return static_cast<std::int32_t>(std::clamp<Coord>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

DisplayRect ToRect(const Box& box) {
    return {Narrow(box.left), Narrow(box.top), Narrow(box.right), Narrow(box.bottom)};
}

Box WindowBox(Coord x, Coord y, Coord width, Coord height) {
    return {x, y, x + width, y + height};
}

template <std::size_t N> void CopyText(char (&target)[N], const char* text) {
    const std::size_t length = std::min(std::strlen(text), N - 1);
    std::memcpy(target, text, length);
    target[length] = '\0';
}

// A font the surface made for this call, released when the call ends.
class OwnedFont {
public:
    OwnedFont(DrawSurface& surface, const DisplayFontRequest& request)
        : surface_(surface), id_(surface.MakeFont(request)) {}
    ~OwnedFont() { surface_.DropFont(id_); }
    OwnedFont(const OwnedFont&) = delete;
    OwnedFont& operator=(const OwnedFont&) = delete;

    DisplayFontId Id() const { return id_; }

private:
    DrawSurface& surface_;
    DisplayFontId id_;
};

// Puts the surface's own font back before the fonts made here are released.
class FontRestorer {
public:
    explicit FontRestorer(DrawSurface& surface) : surface_(surface) {}
    ~FontRestorer() {
        if (saved_)
            surface_.UseFont(previous_);
    }
    FontRestorer(const FontRestorer&) = delete;
    FontRestorer& operator=(const FontRestorer&) = delete;

    void Use(DisplayFontId font) {
        const DisplayFontId replaced = surface_.UseFont(font);
        if (!saved_ && replaced != 0) {
            previous_ = replaced;
            saved_ = true;
        }
    }

private:
    DrawSurface& surface_;
    DisplayFontId previous_ = 0;
    bool saved_ = false;
};

} // namespace

DisplayResult PaintCard(DrawSurface& surface, const DisplayTexts& texts, const DisplayStyle& style,
                        const DisplayLayout& layout, HostWindow& host,
                        const BitmapResource& buttons) {
    DisplayResult result{};
    const DisplayRect& item = layout.item;
    surface.Fill(item, style.backgroundColor);

    const std::optional<DisplayBitmap> bitmap = LoadBitmap(buttons);
    if (!bitmap)
        host.Alert("Can't load bitmap", kBoxCaption);
    // Taken from the surface's own font, before the entry font replaces it, so that a
    // nested call measures the same.
    const DisplayFontMetrics metrics = surface.Metrics();
    const Coord h = Coord(metrics.height) + metrics.externalLeading;
    const Coord w = bitmap ? bitmap->width : 0;

    const Coord right = item.right;
    result.restoreArea = ToRect({right - w, 0, right - 32, h});
    result.maximizeArea = ToRect({right - w + 16, 0, right - 16, h});
    result.closeArea = ToRect({right - w + 32, 0, right, h});

    surface.Fill(ToRect({0, 0, right, h}), kTitleBarColor);
    if (bitmap && !surface.PutBitmap(Narrow(right - w), item.top, *bitmap))
        host.Alert("Error", kBoxCaption);
    surface.Frame(item, kFrameTopLeftColor, kFrameBottomRightColor);

    surface.UseTransparentBackground();
    surface.UseTextColor(kTitleTextColor);
    const char* title = texts.title ? texts.title : "";
    surface.PutText(title, ToRect({kTitleLeft, 0, right - w, h}), DisplayTextLayout::SingleLine);
    // In the surface's own font, the one the title is drawn in.
    const Coord titleWidth = surface.Measure(title, DisplayTextLayout::SingleLine, 0).width;

    const std::string face(TextOf(style.fontFace));
    DisplayFontRequest request{face.c_str(), 0, kNormalWeight, 0, DisplayFontFamily::SansSerif};
    const OwnedFont entryFont(surface, request);
    std::optional<OwnedFont> linkFont;
    // Declared after the fonts, so it puts the surface's font back before they go.
    FontRestorer fonts(surface);
    fonts.Use(entryFont.Id());
    surface.UseTextColor(style.textColor);

    std::string text = BuildCardBody(texts, style);
    const DisplaySize block = surface.Measure(text.c_str(), DisplayTextLayout::MultiLine, 0);
    const bool hasLink = !TextOf(texts.homepage).empty();
    const DisplaySize linkSize =
        hasLink ? surface.Measure(kLinkMeasureText, DisplayTextLayout::SingleLine, 0)
                : DisplaySize{0, 0};
    const std::string_view note = TextOf(texts.note);

    const bool maximized = style.maximized != 0;
    const DisplayRect& area = layout.hostArea;
    const DisplayRect& names = layout.nameList;
    // The width of the maximized card, and the most a normal one may take.
    const Coord freeWidth = Coord(area.right) - names.right - 5;
    Coord textWidth = 0;
    if (maximized) {
        host.Move(ToRect(WindowBox(Coord(names.right) + 5, Coord(layout.groupSelector.bottom) + 2,
                                   freeWidth, area.bottom)));
        textWidth = freeWidth - 2 * kMargin;
    } else {
        // Wide enough for the widest line, the link, the note's rule and the title beside
        // the buttons; a note wraps at that width rather than breaking its own heading.
        // The picture has no say: the host sizes it to the room left below the text.
        textWidth = std::max<Coord>(
            {block.width, linkSize.width, kTitleLeft + titleWidth + kTitleGap + w - 2 * kMargin});
        if (!note.empty()) {
            const std::string heading(kNoteHeading);
            textWidth = std::max<Coord>(
                textWidth, surface.Measure(heading.c_str(), DisplayTextLayout::MultiLine, 0).width);
        }
        // An endless address or group name must not push the card off the free area:
        // past that width the text wraps and the title is cut.
        textWidth = std::min(textWidth, std::max(freeWidth - 2 * kMargin, kMinTextWidth));
    }

    Coord bodyHeight = block.height;
    if (textWidth < block.width)
        bodyHeight =
            surface.Measure(text.c_str(), DisplayTextLayout::WordWrap, Narrow(textWidth)).height;
    Box body{kMargin, h, kMargin + textWidth, h + bodyHeight};

    Box link{0, 0, 0, 0};
    if (hasLink) {
        link = {body.left, body.bottom, body.left + linkSize.width, body.bottom + linkSize.height};
        body.bottom += linkSize.height;
        text += '\n';
    }

    if (!note.empty()) {
        text += kNoteHeading;
        text += note;
        const DisplaySize wrapped =
            surface.Measure(text.c_str(), DisplayTextLayout::WordWrap, Narrow(textWidth));
        body.bottom = h + wrapped.height;
    }

    // The picture goes right under the text. One wider than the text widens the card to
    // the picture and its margins, but not past the free area, so that the buttons stay
    // in reach; a picture wider still is cut at the card's edge.
    Coord cardWidth = textWidth + 2 * kMargin;
    Coord cardBottom = body.bottom;
    if (!TextOf(texts.picture).empty()) {
        result.pictureLeft = Narrow(body.left);
        result.pictureTop = Narrow(body.bottom);
        cardBottom += std::max(0, style.pictureHeight);
        cardWidth = std::max<Coord>(cardWidth, Coord(style.pictureWidth) + 2 * kMargin);
    }

    if (!maximized) {
        cardWidth = std::min(cardWidth, std::max(freeWidth, kMinTextWidth + 2 * kMargin));
        const DisplayRect& window = layout.window;
        host.Move(ToRect(WindowBox(window.left, window.top, cardWidth, cardBottom + kMargin)));
    }

    // Into the box it was measured for, so it wraps exactly as measured.
    surface.PutText(text.c_str(), ToRect(body), DisplayTextLayout::WordWrap);

    if (hasLink) {
        request.underline = 1;
        linkFont.emplace(surface, request);
        fonts.Use(linkFont->Id());
        surface.UseTextColor(style.linkColor);
        surface.PutText(kLinkText, ToRect(link), DisplayTextLayout::SingleLine);
        surface.UseTextColor(style.textColor);
        result.linkArea = ToRect(link);
    }

    CopyText(result.creator, kCreator);
    CopyText(result.comments, kComments);
    return result;
}

} // namespace displayer
