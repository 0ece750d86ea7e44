/*
 * Implements the drawing surface handed to the display plug-in on top of a QPainter. The plug-in's
 * colours are unpacked from bytes, its rectangles are clamped to widget range, and its text is
 * decoded through the TextCodec and laid out by CSurfaceText. Fonts live in a map keyed by id,
 * with the base font always present under kBaseFont; MakeFont derives new fonts from it, and
 * UseFont selects one. The painter's state is saved on construction and restored on destruction,
 * so the surface must not outlive the painter, and its changes end with it.
 */
#include "display/QtDrawSurface.h"

#include "display/SurfaceText.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

CSurfaceText::Mode ModeOf(DisplayTextLayout layout) {
    switch (layout) {
    case DisplayTextLayout::MultiLine:
        return CSurfaceText::Mode::MultiLine;
    case DisplayTextLayout::WordWrap:
        return CSurfaceText::Mode::WordWrap;
    case DisplayTextLayout::SingleLine:
        break;
    }
    // SingleLine, and any value outside the enumerators, fall back to a single line.
    return CSurfaceText::Mode::SingleLine;
}

// Widget sizes stop here; anything larger from a plug-in is clamped, not trusted.
constexpr std::int64_t kMaxSide = (1 << 24) - 1; // QWIDGETSIZE_MAX

int Clamp(std::int64_t value) {
    return int(std::clamp<std::int64_t>(value, -kMaxSide, kMaxSide));
}

} // namespace

QColor ToQColor(DisplayColor color) {
    // Red is the lowest byte, then green, then blue, and the top byte is ignored: 0x00FF8000 gives
    // red 0, green 0x80 and blue 0xFF.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

QRect ToQRect(const DisplayRect& rect) {
    const int left = Clamp(rect.left);
    const int top = Clamp(rect.top);
    // Width and height are subtracted in 64 bits, since right minus left can overflow int; a right
    // edge left of the left edge gives a negative width, which is an empty QRect.
    return QRect(left, top, Clamp(std::int64_t(rect.right) - rect.left),
                 Clamp(std::int64_t(rect.bottom) - rect.top));
}

CQtDrawSurface::CQtDrawSurface(QPainter& painter, const TextCodec& codec, const QFont& baseFont)
    : painter_(painter), codec_(codec) {
    fonts_.emplace(kBaseFont, baseFont);
    painter_.save();
    painter_.setFont(baseFont);
}

CQtDrawSurface::~CQtDrawSurface() {
    // The cached layout is released while the painter still holds this surface's state.
    laid_.reset();
    painter_.restore();
}

QString CQtDrawSurface::Decode(const char* text) const {
    return text ? codec_.ToUi(text) : QString();
}

void CQtDrawSurface::Fill(const DisplayRect& rect, DisplayColor color) {
    painter_.fillRect(ToQRect(rect), ToQColor(color));
}

void CQtDrawSurface::Frame(const DisplayRect& rect, DisplayColor topLeft,
                           DisplayColor bottomRight) {
    const QRect box = ToQRect(rect);
    if (box.isEmpty())
        return;
    const QColor first = ToQColor(topLeft);
    const QColor second = ToQColor(bottomRight);
    // Four one-pixel strips follow; bottom() and right() are the last pixels inside the box, so
    // the strips stay within it, and the second colour, painted last, takes the top-right and
    // bottom-left corners.
    painter_.fillRect(QRect(box.left(), box.top(), box.width(), 1), first);
    painter_.fillRect(QRect(box.left(), box.top(), 1, box.height()), first);
    painter_.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), second);
    painter_.fillRect(QRect(box.right(), box.top(), 1, box.height()), second);
}

bool CQtDrawSurface::PutBitmap(std::int32_t x, std::int32_t y, const DisplayBitmap& bitmap) {
    // At most 256 colours are accepted, as many as an 8-bit indexed image can hold.
    if (bitmap.width <= 0 || bitmap.height <= 0 || !bitmap.pixels || !bitmap.palette ||
        bitmap.paletteSize <= 0 || bitmap.paletteSize > 256 || bitmap.width > kMaxSide ||
        bitmap.height > kMaxSide)
        return false;
    QImage image(bitmap.width, bitmap.height, QImage::Format_Indexed8);
    if (image.isNull())
        return false;
    // Indices past the palette are drawn black.
    QList<QRgb> table(256, qRgb(0, 0, 0));
    for (int i = 0; i < bitmap.paletteSize; ++i)
        table[i] = ToQColor(bitmap.palette[i]).rgb();
    image.setColorTable(table);
    const auto width = std::size_t(bitmap.width);
    for (int row = 0; row < bitmap.height; ++row)
        std::memcpy(image.scanLine(row), bitmap.pixels + std::size_t(row) * width, width);
    painter_.drawImage(QPoint(x, y), image);
    return true;
}

void CQtDrawSurface::UseTransparentBackground() {
    transparent_ = true;
}

void CQtDrawSurface::UseTextColor(DisplayColor color) {
    textColor_ = ToQColor(color);
}

DisplayFontId CQtDrawSurface::MakeFont(const DisplayFontRequest& request) {
    // Ids are handed out upward from above kBaseFont; once the counter no longer lies above it, 0
    // is returned, and UseFont refuses 0.
    if (nextFont_ <= kBaseFont)
        return 0; // the ids ran out
    QFont font = fonts_.at(kBaseFont);
    const QString face = request.face ? QString::fromUtf8(request.face) : QString();
    if (!face.isEmpty()) {
        // A face that is not installed resolves to the closest one that is.
        font.setFamilies({face});
    }
    if (request.family == DisplayFontFamily::SansSerif)
        font.setStyleHint(QFont::SansSerif);
    // A height of 0 keeps the base size, and the sign is ignored: -12 and 12 both give 12 pixels,
    // clamped to 1..1000.
    if (request.height != 0)
        font.setPixelSize(std::clamp(std::abs(request.height), 1, 1000));
    // A weight of 0 or below means normal; any other weight is clamped to 1..1000.
    font.setWeight(request.weight > 0 ? QFont::Weight(std::clamp(request.weight, 1, 1000))
                                      : QFont::Normal);
    font.setUnderline(request.underline != 0);
    const DisplayFontId id = nextFont_++;
    fonts_.emplace(id, font);
    return id;
}

DisplayFontId CQtDrawSurface::UseFont(DisplayFontId font) {
    const auto found = fonts_.find(font);
    // An unknown id or 0 changes nothing and gives back 0; otherwise the previous id is returned
    // so that the caller can restore it.
    if (font == 0 || found == fonts_.end())
        return 0;
    const DisplayFontId previous = selected_;
    selected_ = font;
    painter_.setFont(found->second);
    return previous;
}

void CQtDrawSurface::DropFont(DisplayFontId font) {
    // The base font and the selected font are kept, because Metrics and Laid look up the selected
    // font with at().
    if (font != kBaseFont && font != selected_)
        fonts_.erase(font);
}

DisplayFontMetrics CQtDrawSurface::Metrics() {
    const QFontMetrics metrics(fonts_.at(selected_));
    // A negative leading is reported as 0.
    return {metrics.height(), std::max(0, metrics.leading())};
}

const CSurfaceText& CQtDrawSurface::Laid(const char* text, DisplayTextLayout layout,
                                         int wrapWidth) {
    const std::string_view bytes = text ? std::string_view(text) : std::string_view();
    const CSurfaceText::Mode mode = ModeOf(layout);
    // The wrap width matters only when wrapping, so it is zeroed otherwise, letting the cache
    // match across different boxes.
    if (mode != CSurfaceText::Mode::WordWrap)
        wrapWidth = 0;
    // A card measures its text and then draws it in the same box: lay it out once.
    if (!laid_ || laidFont_ != selected_ || laidMode_ != mode || laidWidth_ != wrapWidth ||
        laidBytes_ != bytes) {
        laid_.reset();
        laid_ = std::make_unique<CSurfaceText>(Decode(text), fonts_.at(selected_), mode, wrapWidth);
        laidBytes_.assign(bytes);
        laidFont_ = selected_;
        laidMode_ = mode;
        laidWidth_ = wrapWidth;
    }
    return *laid_;
}

DisplaySize CQtDrawSurface::Measure(const char* text, DisplayTextLayout layout,
                                    std::int32_t wrapWidth) {
    const CSurfaceText& laid = Laid(text, layout, wrapWidth);
    return {laid.Size().width(), laid.Size().height()};
}

void CQtDrawSurface::PutText(const char* text, const DisplayRect& rect, DisplayTextLayout layout) {
    const QRect box = ToQRect(rect);
    if (box.isEmpty())
        return;
    // Text is laid out with the box's own width, so a layout from Measure is reused only when it
    // was asked for at that same width.
    const CSurfaceText& laid = Laid(text, layout, box.width());
    painter_.save();
    painter_.setClipRect(box, Qt::IntersectClip);
    if (!transparent_) {
        // Only the area each line covers is filled, not the whole box.
        for (const QRect& line : laid.LineRects(box.topLeft()))
            painter_.fillRect(line, backgroundColor_);
    }
    painter_.setPen(textColor_);
    laid.Draw(painter_, box.topLeft());
    // Restoring here drops the clip and the pen that were set for this text.
    painter_.restore();
}
