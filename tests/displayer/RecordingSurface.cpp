/*
 * Stands in for a painter: fills, frames, bitmaps and texts are logged, and text is measured with
 * fixed per-character widths, so layouts can be checked to the pixel. Fonts are handed out as
 * increasing ids and tracked in alive_, with selected_ marking the current one; every misuse of
 * this font protocol goes into faults_, and Faults adds whatever is still selected or undropped
 * when it is read. The selected font decides which figures Metrics, Measure and PutText use.
 */
#include "RecordingSurface.h"

#include <algorithm>

namespace orvtest {

namespace {

// Breaks at "\n", with or without a "\r" before it.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    // Empty text gives one empty line, and a trailing "\n" gives an empty last line; a lone "\r"
    // stays in the text.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += text[i];
        }
    }
    lines.push_back(line);
    return lines;
}

std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // Runs of blanks collapse, so "a  b" gives two words.
    for (const char c : line) {
        if (c == ' ') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // A line that is empty or only blanks still gives one empty word, so it counts as a line when
    // wrapped.
    if (!word.empty() || words.empty())
        words.push_back(word);
    return words;
}

} // namespace

DisplayColor RecordedBitmap::ColorAt(int column, int row) const {
    // Pixels are palette indexes stored row by row; at() throws on a position or index outside the
    // bitmap or the palette.
    return palette.at(pixels.at(std::size_t(row) * std::size_t(width) + std::size_t(column)));
}

void RecordingSurface::Fill(const DisplayRect& rect, DisplayColor color) {
    fills.push_back({rect, color});
}

void RecordingSurface::Frame(const DisplayRect& rect, DisplayColor topLeft,
                             DisplayColor bottomRight) {
    frames.push_back({rect, topLeft, bottomRight});
}

bool RecordingSurface::PutBitmap(std::int32_t x, std::int32_t y, const DisplayBitmap& bitmap) {
    // Lets a test make every bitmap fail, so the library's handling of a refused bitmap can be
    // checked.
    if (refuseBitmaps)
        return false;
    RecordedBitmap copy{x, y, bitmap.width, bitmap.height, {}, {}};
    // The copy is taken now because the caller's pixel and palette buffers need not outlive the
    // call.
    copy.pixels.assign(bitmap.pixels,
                       bitmap.pixels + std::size_t(bitmap.width) * std::size_t(bitmap.height));
    copy.palette.assign(bitmap.palette, bitmap.palette + bitmap.paletteSize);
    bitmaps.push_back(std::move(copy));
    return true;
}

void RecordingSurface::UseTransparentBackground() {
    transparent_ = true;
}

void RecordingSurface::UseTextColor(DisplayColor color) {
    textColor_ = color;
}

DisplayFontId RecordingSurface::MakeFont(const DisplayFontRequest& request) {
    // A null face is logged as "<null>" so it can be told from an empty face.
    RecordedFont font{request.face ? request.face : "<null>", request.height, request.weight,
                      request.underline != 0, request.family};
    madeFonts.push_back(font);
    alive_[nextId_] = font;
    // Ids start at kOwnFont + 1 and are never reused, so a dropped id stays unknown.
    return nextId_++;
}

DisplayFontId RecordingSurface::UseFont(DisplayFontId font) {
    if (font == 0)
        return 0;
    // The own font can always be selected; an unknown id is logged as a fault and leaves the
    // selection unchanged.
    if (font != kOwnFont && !alive_.contains(font)) {
        faults_.push_back("selected font " + std::to_string(font) + ", which does not exist");
        return 0;
    }
    // Returns the previous selection, which the caller hands back later to restore it.
    return std::exchange(selected_, font);
}

void RecordingSurface::DropFont(DisplayFontId font) {
    if (font == 0)
        return;
    // Checked in this order, so a font that is dropped while selected is logged but stays alive;
    // selected_ therefore always names the own font or a live one, which PutText relies on.
    if (font == kOwnFont)
        faults_.push_back("dropped the surface's own font");
    else if (font == selected_)
        faults_.push_back("dropped font " + std::to_string(font) + " while it was selected");
    else if (alive_.erase(font) == 0)
        faults_.push_back("dropped font " + std::to_string(font) + " twice or never made it");
}

DisplayFontMetrics RecordingSurface::Metrics() {
    const FakeFontFigures& figures = SelectedFigures();
    return {figures.height, figures.externalLeading};
}

DisplaySize RecordingSurface::Measure(const char* text, DisplayTextLayout layout,
                                      std::int32_t wrapWidth) {
    const bool own = selected_ == kOwnFont;
    // The line height leaves out externalLeading; only Metrics reports it.
    const int lineHeight = SelectedFigures().height;
    // A single line is measured whole, with any "\n" counted as a character.
    if (layout == DisplayTextLayout::SingleLine)
        return {TextWidth(text, own), lineHeight};

    int widest = 0;
    int lines = 0;
    for (const std::string& paragraph : SplitLines(text)) {
        if (layout == DisplayTextLayout::MultiLine) {
            widest = std::max(widest, TextWidth(paragraph, own));
            ++lines;
            continue;
        }
        // Greedy wrap between words; a word wider than the limit is broken wherever the
        // line is full, at least one character a line.
        const int perLine = std::max(1, wrapWidth / std::max(1, SelectedFigures().charWidth));
        std::string line;
        const auto endLine = [&] {
            widest = std::max(widest, TextWidth(line, own));
            ++lines;
            line.clear();
        };
        for (std::string word : SplitWords(paragraph)) {
            // Joins while the joined text fits: "one two three four five six seven" is 33
            // characters, exactly 198, so it stays on one line.
            if (!line.empty() && TextWidth(line + ' ' + word, own) <= wrapWidth) {
                line += ' ' + word;
                continue;
            }
            if (!line.empty())
                endLine();
            // A word is cut only when it alone exceeds the limit; the remainder starts the next
            // line and can be joined by the words after it.
            while (TextWidth(word, own) > wrapWidth && word.size() > std::size_t(perLine)) {
                line = word.substr(0, std::size_t(perLine));
                word.erase(0, std::size_t(perLine));
                endLine();
            }
            line = word;
        }
        endLine();
    }
    return {widest, lines * lineHeight};
}

void RecordingSurface::PutText(const char* text, const DisplayRect& rect,
                               DisplayTextLayout layout) {
    const bool own = selected_ == kOwnFont;
    RecordedText entry{text, rect, layout, own, {}, textColor_, transparent_};
    // A made font is logged by value, so later changes to alive_ do not change the entry.
    if (!own)
        entry.font = alive_.at(selected_);
    texts.push_back(entry);
}

std::vector<std::string> RecordingSurface::Faults() const {
    // Checked at the end of a call: the own font must be selected again and every made font
    // dropped.
    std::vector<std::string> faults = faults_;
    if (selected_ != kOwnFont)
        faults.push_back("left font " + std::to_string(selected_) + " selected");
    for (const auto& [id, font] : alive_)
        faults.push_back("never dropped font " + std::to_string(id) + " (" + font.face + ")");
    return faults;
}

// Compares only what was drawn and made, not font state, faults or the host.
bool RecordingSurface::SameDrawingAs(const RecordingSurface& other) const {
    return fills == other.fills && frames == other.frames && bitmaps == other.bitmaps &&
           texts == other.texts && madeFonts == other.madeFonts;
}

int RecordingSurface::TextWidth(std::string_view text, bool ownFont) const {
    // Counts bytes, so a multibyte UTF-8 character counts once for each byte.
    return int(text.size()) * (ownFont ? ownFigures : madeFigures).charWidth;
}

const RecordedText* RecordingSurface::FindText(std::string_view text) const {
    // Returns the first match, in drawing order.
    const auto found = std::find_if(texts.begin(), texts.end(),
                                    [&](const RecordedText& entry) { return entry.text == text; });
    return found == texts.end() ? nullptr : &*found;
}

const FakeFontFigures& RecordingSurface::SelectedFigures() const {
    return selected_ == kOwnFont ? ownFigures : madeFigures;
}

} // namespace orvtest
