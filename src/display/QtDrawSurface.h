#pragma once

#include "display/SurfaceText.h"
#include "displayer/DisplayContract.h"
#include "store/TextCodec.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <map>
#include <memory>
#include <string>

class QPainter;

// Converts the card's colours, red in the low byte.
QColor ToQColor(DisplayColor color);
// Rectangles cross the boundary with exclusive right and bottom edges.
QRect ToQRect(const DisplayRect& rect);

// The display plug-in's drawing surface over one QPainter, for one paint. The texts
// it is handed are store bytes and are decoded here, with the data file's codec.
class CQtDrawSurface final : public DrawSurface {
public:
    // baseFont is the surface's own font, selected until the plug-in selects another.
    CQtDrawSurface(QPainter& painter, const TextCodec& codec, const QFont& baseFont);
    ~CQtDrawSurface() override;
    CQtDrawSurface(const CQtDrawSurface&) = delete;
    CQtDrawSurface& operator=(const CQtDrawSurface&) = delete;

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

    // For tests: the font a face request resolves to, and the fonts still alive.
    QFont SelectedFont() const { return fonts_.at(selected_); }
    std::size_t FontCount() const { return fonts_.size(); }

private:
    QString Decode(const char* text) const;
    const CSurfaceText& Laid(const char* text, DisplayTextLayout layout, int wrapWidth);

    static constexpr DisplayFontId kBaseFont = 1;

    QPainter& painter_;
    TextCodec codec_;
    std::map<DisplayFontId, QFont> fonts_;
    DisplayFontId selected_ = kBaseFont;
    DisplayFontId nextFont_ = kBaseFont + 1;
    QColor textColor_ = Qt::black;
    // A fresh surface paints the text's background, as a fresh device context does.
    bool transparent_ = false;
    QColor backgroundColor_ = Qt::white;

    // The last text laid out, and what it was laid out for.
    std::unique_ptr<CSurfaceText> laid_;
    std::string laidBytes_;
    DisplayFontId laidFont_ = 0;
    CSurfaceText::Mode laidMode_ = CSurfaceText::Mode::SingleLine;
    int laidWidth_ = 0;
};
