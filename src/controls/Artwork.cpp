/*
 * Draws the program's pictures in code and hands them out by resource number. Each lookup maps a
 * number to a render function, and Cached keys the result by name and the current device pixel
 * ratio in the global QPixmapCache, so a picture is drawn once per ratio while it stays cached.
 * Tool glyphs come from RenderToolGlyph, and the logo and contact card from the AppLogo drawing
 * functions; app icons and animation frames are rendered anew on every call.
 */
#include "controls/Artwork.h"

#include "controls/AppLogo.h"
#include "controls/ToolGlyphs.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QTransform>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

namespace artwork {

namespace {

struct ToolEntry {
    int id;
    ToolGlyph glyph;
    GlyphLook look;
};

constexpr ToolEntry kTools[] = {
    {198, ToolGlyph::Add, GlyphLook::Normal},      {199, ToolGlyph::Add, GlyphLook::Highlight},
    {200, ToolGlyph::Delete, GlyphLook::Normal},   {201, ToolGlyph::Delete, GlyphLook::Highlight},
    {202, ToolGlyph::Delete, GlyphLook::Disabled}, {203, ToolGlyph::Call, GlyphLook::Normal},
    {204, ToolGlyph::Call, GlyphLook::Disabled},   {205, ToolGlyph::Call, GlyphLook::Highlight},
    {206, ToolGlyph::Email, GlyphLook::Normal},    {207, ToolGlyph::Email, GlyphLook::Disabled},
    {208, ToolGlyph::Email, GlyphLook::Highlight}, {209, ToolGlyph::Exit, GlyphLook::Normal},
    {210, ToolGlyph::Exit, GlyphLook::Highlight},  {211, ToolGlyph::Find, GlyphLook::Normal},
    {212, ToolGlyph::Find, GlyphLook::Highlight},  {219, ToolGlyph::Find, GlyphLook::Disabled},
    {253, ToolGlyph::Print, GlyphLook::Normal},    {254, ToolGlyph::Print, GlyphLook::Disabled},
    {255, ToolGlyph::Print, GlyphLook::Highlight},
};

// A linear search over the 19 entries; each id appears once in the table.
std::optional<ToolEntry> FindTool(int id) {
    for (const ToolEntry& entry : kTools)
        if (entry.id == id)
            return entry;
    return std::nullopt;
}

// Without a QGuiApplication the ratio is 1, so pictures render at their nominal size.
qreal PixelRatio() {
    return qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
}

// The pixmap cache lives and dies with the application, so no pixmap outlives it.
QPixmap Cached(const QString& key, const std::function<QImage()>& render) {
    // The key reads like "orvanta-art/tool-198@2" at ratio 2, so a change of screen ratio gives a
    // new key and a fresh render rather than a pixmap of the wrong scale.
    const QString fullKey = QStringLiteral("orvanta-art/%1@%2").arg(key).arg(PixelRatio());
    QPixmap pixmap;
    if (QPixmapCache::find(fullKey, &pixmap))
        return pixmap;
    // insert's result is ignored, so a pixmap the cache does not keep is still returned and is
    // drawn again on the next call.
    pixmap = QPixmap::fromImage(render());
    QPixmapCache::insert(fullKey, pixmap);
    return pixmap;
}

QImage Canvas(QSize size, qreal dpr) {
    // The buffer is size × dpr (16 × 16 at ratio 2 gives 32 × 32) with the ratio recorded, so
    // painters work in logical units; the transparent fill gives every picture a see-through
    // background.
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(dpr);
    return image;
}

QImage RenderArrow(bool down, qreal dpr) {
    QImage image = Canvas(QSize(16, 16), dpr);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF arrow;
    if (down)
        arrow << QPointF(3.5, 5.5) << QPointF(12.5, 5.5) << QPointF(8, 11);
    else
        arrow << QPointF(3.5, 10.5) << QPointF(12.5, 10.5) << QPointF(8, 5);
    const QColor blue(0, 104, 230);
    p.setPen(QPen(blue, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(blue);
    p.drawPolygon(arrow);
    return image;
}

QImage RenderGroup(qreal dpr) {
    QImage image = Canvas(QSize(16, 15), dpr);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(226, 150, 24));
    QPainterPath back;
    back.moveTo(1, 12.5);
    back.lineTo(1, 3);
    back.quadTo(1, 2, 2, 2);
    back.lineTo(5.6, 2);
    back.lineTo(7.2, 3.6);
    back.lineTo(14, 3.6);
    back.quadTo(15, 3.6, 15, 4.6);
    back.lineTo(15, 12.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(QColor(255, 198, 70));
    p.drawRoundedRect(QRectF(1, 5.2, 14, 8.8), 1.2, 1.2);
    // Two people on the folder's face, one behind the other.
    const auto person = [&p](QPointF head, qreal r, const QColor& colour) {
        p.setBrush(colour);
        p.drawEllipse(head, r, r);
        QPainterPath shoulders;
        // The shoulders start 0.6 below the head circle and reach y 13.4, 1.9 head radii to either
        // side.
        const qreal top = head.y() + r + 0.6;
        shoulders.moveTo(head.x() - 1.9 * r, 13.4);
        shoulders.cubicTo(head.x() - 1.9 * r, top, head.x() - r, top, head.x(), top);
        shoulders.cubicTo(head.x() + r, top, head.x() + 1.9 * r, top, head.x() + 1.9 * r, 13.4);
        shoulders.closeSubpath();
        p.drawPath(shoulders);
    };
    person(QPointF(10.4, 7.6), 1.45, QColor(196, 116, 12));
    p.setPen(QPen(QColor(255, 198, 70), 0.9));
    person(QPointF(6.8, 8.2), 1.75, QColor(124, 62, 0));
    return image;
}

QImage RenderEntry(qreal dpr) {
    QImage image = Canvas(QSize(16, 15), dpr);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 104, 230), 1.0));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0.5, 1.5, 15, 12), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 124, 254));
    p.drawEllipse(QPointF(5, 6), 1.9, 1.9);
    QPainterPath shoulders;
    shoulders.moveTo(1.9, 11.6);
    shoulders.cubicTo(1.9, 9.6, 3.3, 8.6, 5, 8.6);
    shoulders.cubicTo(6.7, 8.6, 8.1, 9.6, 8.1, 11.6);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    p.setPen(QPen(QColor(120, 140, 175), 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.8, 5.6), QPointF(13.4, 5.6));
    p.drawLine(QPointF(9.8, 8.4), QPointF(12.6, 8.4));
    p.drawLine(QPointF(9.8, 11.0), QPointF(13.0, 11.0));
    return image;
}

QImage RenderLogo(int edge, qreal dpr) {
    QImage image = Canvas(QSize(edge, edge), dpr);
    QPainter p(&image);
    DrawAppLogo(p, QRectF(0, 0, edge, edge));
    return image;
}

} // namespace

QPixmap ToolBitmap(int resourceId) {
    const auto tool = FindTool(resourceId);
    if (!tool)
        return {};
    // The lambda holds tool by reference; Cached runs it before this call returns, while tool is
    // still alive.
    return Cached(QStringLiteral("tool-%1").arg(resourceId),
                  [&] { return RenderToolGlyph(tool->glyph, tool->look, PixelRatio()); });
}

QPixmap NavigationIcon(int resourceId) {
    if (resourceId != 154 && resourceId != 155)
        return {};
    return Cached(QStringLiteral("nav-%1").arg(resourceId),
                  [&] { return RenderArrow(resourceId == 154, PixelRatio()); });
}

QPixmap ListBitmap(int resourceId) {
    if (resourceId == 236)
        return Cached(QStringLiteral("group"), [] { return RenderGroup(PixelRatio()); });
    if (resourceId == 237)
        return Cached(QStringLiteral("entry"), [] { return RenderEntry(PixelRatio()); });
    return {};
}

QPixmap AboutPicture() {
    return Cached(QStringLiteral("about"), [] { return RenderLogo(64, PixelRatio()); });
}

QIcon AppIcon(int resourceId) {
    if (resourceId != 128 && resourceId != 214)
        return {};
    QIcon icon;
    for (int edge : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(RenderLogo(edge, 1.0)));
    return icon;
}

QPixmap Bitmap(int resourceId) {
    if (resourceId == 215)
        return AboutPicture();
    // Any other id goes to ToolBitmap, which gives a null pixmap outside its table, so the
    // navigation ids 154 and 155 give null here.
    if (resourceId == 236 || resourceId == 237)
        return ListBitmap(resourceId);
    return ToolBitmap(resourceId);
}

QImage AnimationFrame(int index) {
    QImage image(kAnimationWidth, kAnimationHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (index < 0 || index >= kAnimationFrames)
        return image;
    // One full turn about the vertical axis, in perspective, ending face up again.
    const qreal angle = 2.0 * std::numbers::pi * index / (kAnimationFrames - 1);
    const qreal cardWidth = 40.0;
    const qreal cardHeight = 26.0;
    const qreal camera = 110.0;
    const QPointF centre(kAnimationWidth / 2.0, 23.0);

    QPolygonF projected;
    for (const QPointF& corner :
         {QPointF(-cardWidth / 2, -cardHeight / 2), QPointF(cardWidth / 2, -cardHeight / 2),
          QPointF(cardWidth / 2, cardHeight / 2), QPointF(-cardWidth / 2, cardHeight / 2)}) {
        // Each corner turns about the vertical axis: x shrinks by cos, and the depth x·sin sets a
        // perspective scale camera / (camera + depth); a corner at depth 20 scales by 110 / 130,
        // about 0.85.
        const qreal x = corner.x() * std::cos(angle);
        const qreal depth = corner.x() * std::sin(angle);
        const qreal scale = camera / (camera + depth);
        projected << centre + QPointF(x * scale, corner.y() * scale);
    }

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // spread is 1 face-on and 0 edge-on; the shadow's half-width follows it from 4 up to 21.
    const qreal spread = std::abs(std::cos(angle));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 30, 80, 70));
    p.drawEllipse(QPointF(centre.x(), 45.0), 4.0 + 17.0 * spread, 2.6);

    const QRectF card(0, 0, cardWidth, cardHeight);
    QTransform toScreen;
    QPolygonF source;
    source << card.topLeft() << card.topRight() << card.bottomRight() << card.bottomLeft();
    // Near edge-on (spread below 0.02), or when no mapping from the card to the projected quad
    // exists, a vertical line of the card's height is drawn instead.
    if (spread < 0.02 || !QTransform::quadToQuad(source, projected, toScreen)) {
        p.setPen(QPen(QColor(0, 74, 178), 1.6));
        p.drawLine(QPointF(centre.x(), centre.y() - cardHeight / 2),
                   QPointF(centre.x(), centre.y() + cardHeight / 2));
        return image;
    }
    p.setTransform(toScreen);
    // quadToQuad yields a projective transform, so the flat card drawing is warped into the
    // perspective quad; cos above 0 picks the front face, otherwise the back.
    DrawContactCard(p, card, std::cos(angle) > 0);
    return image;
}

} // namespace artwork
