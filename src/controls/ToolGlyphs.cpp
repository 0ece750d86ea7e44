/*
 * Paints toolbar glyphs with QPainter on a 24-unit grid. Each Draw function places its shapes in
 * device-independent units, and RenderToolGlyph scales the painter by the device pixel ratio so
 * those units fill a canvas of 24 × ratio pixels. The glyph is first drawn alone on a transparent
 * canvas. A second canvas then receives, in this order, an optional glow, a tinted copy of the
 * glyph one unit lower as its shadow, and the glyph itself. The look chooses the colours through
 * InksFor; for Disabled the shadow is left out and the finished image is greyed.
 */
#include "controls/ToolGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace artwork {

namespace {

// The colours one glyph is drawn with.
struct Inks {
    QColor body;   // the glyph itself
    QColor soft;   // secondary surfaces
    QColor detail; // lines drawn on the body
    // The accent colours: green for the add badge and the printer lamp, red for the delete badge,
    // amber for the call waves, the lens handle and the door light.
    QColor green;
    QColor red;
    QColor amber;
};

// Highlight gets a brighter set. Every other look, Disabled included, uses the normal set;
// Disabled is greyed afterwards.
Inks InksFor(GlyphLook look) {
    if (look == GlyphLook::Highlight)
        return {QColor(255, 255, 255), QColor(214, 232, 255), QColor(0, 98, 230),
                QColor(70, 230, 110),  QColor(255, 84, 72),   QColor(255, 214, 64)};
    return {QColor(236, 243, 255), QColor(190, 214, 250), QColor(24, 96, 200),
            QColor(46, 204, 94),   QColor(240, 62, 52),   QColor(255, 190, 40)};
}

QPen Stroke(const QColor& colour, qreal width) {
    // Round caps and joins keep stroke ends and corners soft at this small size.
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A round badge in the lower right corner, cut out of whatever lies beneath.
void Badge(QPainter& p, const QColor& colour) {
    // The Clear composition erases a circle of radius 6.9, leaving a 1.3-unit transparent ring
    // around the 5.6 disc that separates it from the shapes it overlaps. save and restore keep
    // that mode from affecting later drawing.
    const QPointF centre(18, 17.5);
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(centre, 6.9, 6.9);
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(centre, 5.6, 5.6);
}

void DrawAdd(QPainter& p, const Inks& ink) {
    p.setPen(Qt::NoPen);
    p.setBrush(ink.body);
    p.drawEllipse(QPointF(9.5, 7.2), 4.3, 4.3);
    QPainterPath shoulders;
    shoulders.moveTo(2, 21.5);
    shoulders.cubicTo(2, 15.6, 5.4, 12.9, 9.5, 12.9);
    shoulders.cubicTo(13.6, 12.9, 17, 15.6, 17, 21.5);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    // The badge has to come after the figure so its clear ring cuts into the shoulders. The white
    // plus strokes then go on top of the badge.
    Badge(p, ink.green);
    p.setPen(Stroke(Qt::white, 1.9));
    p.drawLine(QPointF(15.3, 17.5), QPointF(20.7, 17.5));
    p.drawLine(QPointF(18, 14.8), QPointF(18, 20.2));
}

void DrawCall(QPainter& p, const Inks& ink) {
    // Handset: a bowed handle between an ear cup and a mouth cup.
    QPainterPath handle;
    // Qt angles run counter-clockwise from three o'clock, so this quarter arc goes from the
    // circle's left point (6, 7.25) down to its bottom point (16.75, 18). The ear cup and the
    // mouth cup below sit on those two ends.
    handle.arcMoveTo(QRectF(6, -3.5, 21.5, 21.5), 180);
    handle.arcTo(QRectF(6, -3.5, 21.5, 21.5), 180, 90);
    QPainterPathStroker stroker;
    stroker.setWidth(4.2);
    stroker.setCapStyle(Qt::RoundCap);
    // createStroke turns the thin arc into a filled outline 4.2 units wide. united then merges it
    // with the cups into one path, so overlapping parts are filled once.
    QPainterPath handset = stroker.createStroke(handle);
    QPainterPath cups;
    cups.addRoundedRect(QRectF(3.2, 2.6, 8.8, 5.6), 2.4, 2.4);
    cups.addRoundedRect(QRectF(14.6, 12.8, 5.6, 8.8), 2.4, 2.4);
    handset = handset.united(cups);
    p.setPen(Qt::NoPen);
    p.setBrush(ink.body);
    p.drawPath(handset);

    p.setBrush(Qt::NoBrush);
    p.setPen(Stroke(ink.amber, 1.7));
    // Arc angles are in sixteenths of a degree, hence × 16. Both arcs cover the upper-right
    // quarter, drawn as sound waves beside the ear cup.
    p.drawArc(QRectF(10.5, 1.0, 9.0, 9.0), 0 * 16, 90 * 16);
    p.drawArc(QRectF(8.0, -1.5, 14.0, 14.0), 5 * 16, 80 * 16);
}

void DrawEmail(QPainter& p, const Inks& ink) {
    const QRectF envelope(2, 5, 20, 14.5);
    p.setPen(Qt::NoPen);
    p.setBrush(ink.body);
    p.drawRoundedRect(envelope, 2.2, 2.2);
    p.setBrush(Qt::NoBrush);
    p.setPen(Stroke(ink.soft.darker(112), 1.2));
    // The two soft lines rise from the lower corners toward the centre; the darker flap V is
    // stroked over them afterwards.
    p.drawLine(QPointF(3.6, 18), QPointF(9.6, 12.4));
    p.drawLine(QPointF(20.4, 18), QPointF(14.4, 12.4));
    p.setPen(Stroke(ink.detail, 1.7));
    QPainterPath flap;
    flap.moveTo(3.4, 6.6);
    flap.lineTo(12, 13.2);
    flap.lineTo(20.6, 6.6);
    p.drawPath(flap);
}

void DrawDelete(QPainter& p, const Inks& ink) {
    p.setPen(Qt::NoPen);
    p.setBrush(ink.body);
    p.drawRoundedRect(QRectF(1.5, 3.5, 18.5, 14.5), 2.2, 2.2);
    p.setBrush(ink.detail);
    p.drawEllipse(QPointF(6.4, 8.6), 2.1, 2.1);
    QPainterPath shoulders;
    shoulders.moveTo(3.2, 14.6);
    shoulders.cubicTo(3.2, 12.4, 4.6, 11.3, 6.4, 11.3);
    shoulders.cubicTo(8.2, 11.3, 9.6, 12.4, 9.6, 14.6);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    p.setPen(Stroke(ink.soft.darker(125), 1.5));
    p.drawLine(QPointF(11.6, 7.6), QPointF(17, 7.6));
    p.drawLine(QPointF(11.6, 10.6), QPointF(15.5, 10.6));
    // The badge's clear ring cuts away the card's lower-right corner, which reaches to x 20 and y
    // 18.
    Badge(p, ink.red);
    p.setPen(Stroke(Qt::white, 1.9));
    p.drawLine(QPointF(16, 15.5), QPointF(20, 19.5));
    p.drawLine(QPointF(20, 15.5), QPointF(16, 19.5));
}

void DrawPrint(QPainter& p, const Inks& ink) {
    p.setPen(Qt::NoPen);
    p.setBrush(ink.body);
    p.drawRoundedRect(QRectF(6.5, 2, 11, 7), 1.2, 1.2);
    p.setBrush(ink.soft);
    p.drawRoundedRect(QRectF(1.8, 7.8, 20.4, 10), 2.6, 2.6);
    p.setBrush(ink.detail);
    p.drawRoundedRect(QRectF(5, 13.6, 14, 2.2), 1.1, 1.1);
    p.setBrush(ink.green);
    p.drawEllipse(QPointF(18.3, 10.8), 1.25, 1.25);
    p.setBrush(ink.body);
    // The output sheet is painted after the slot, so it covers the slot's lower part and seems to
    // come out of it.
    p.drawRoundedRect(QRectF(6.5, 14.6, 11, 7.6), 1.2, 1.2);
    p.setPen(Stroke(ink.soft.darker(125), 1.3));
    p.drawLine(QPointF(8.6, 17.4), QPointF(15.4, 17.4));
    p.drawLine(QPointF(8.6, 19.8), QPointF(13.4, 19.8));
}

void DrawFind(QPainter& p, const Inks& ink) {
    const QPointF centre(10, 10);
    QColor glass = ink.soft;
    // A translucent lens lets whatever lies behind it show through. The ring is stroked separately
    // at full strength.
    glass.setAlpha(110);
    p.setPen(Qt::NoPen);
    p.setBrush(glass);
    p.drawEllipse(centre, 6.4, 6.4);
    p.setBrush(Qt::NoBrush);
    p.setPen(Stroke(ink.body, 2.6));
    p.drawEllipse(centre, 6.4, 6.4);
    p.setPen(Stroke(Qt::white, 1.3));
    // A 70-degree arc starting at 100 degrees gives a short white glint on the lens's upper left.
    p.drawArc(QRectF(6.2, 6.2, 7.6, 7.6), 100 * 16, 70 * 16);
    p.setPen(Stroke(ink.amber, 4.2));
    p.drawLine(QPointF(15.6, 15.6), QPointF(20.6, 20.6));
}

void DrawExit(QPainter& p, const Inks& ink) {
    // The light of outside through an open door, and the way out.
    p.setPen(Qt::NoPen);
    p.setBrush(ink.amber);
    // The amber rectangle is painted first so the frame and door leaf cover most of it. The strip
    // between x 10.6 and 14 stays visible as the opening.
    p.drawRect(QRectF(4.5, 3, 9.5, 18.5));
    p.setBrush(Qt::NoBrush);
    p.setPen(Stroke(ink.body, 1.8));
    QPainterPath frame;
    frame.moveTo(3.6, 22);
    frame.lineTo(3.6, 2.1);
    frame.lineTo(14.9, 2.1);
    frame.lineTo(14.9, 8.5);
    // The frame's right post breaks between y 8.5 and 15.5, so the arrow at y 12 passes through
    // it.
    frame.moveTo(14.9, 15.5);
    frame.lineTo(14.9, 22);
    p.drawPath(frame);
    p.setPen(Qt::NoPen);
    p.setBrush(ink.body);
    QPolygonF leaf;
    leaf << QPointF(3.6, 2.1) << QPointF(10.6, 4.6) << QPointF(10.6, 23.2) << QPointF(3.6, 22);
    p.drawPolygon(leaf);
    p.setBrush(ink.detail);
    p.drawEllipse(QPointF(9.1, 13.2), 0.95, 0.95);
    p.setPen(Stroke(ink.body, 2.1));
    p.drawLine(QPointF(12.5, 12), QPointF(21.2, 12));
    QPainterPath head;
    head.moveTo(18.2, 8.8);
    head.lineTo(21.6, 12);
    head.lineTo(18.2, 15.2);
    // The brush is cleared so the open chevron of the head is stroked, not filled.
    p.setBrush(Qt::NoBrush);
    p.drawPath(head);
}

void DrawGlyph(QPainter& p, ToolGlyph glyph, const Inks& ink) {
    // A value not listed here draws nothing, leaving the canvas transparent.
    switch (glyph) {
    case ToolGlyph::Add:
        DrawAdd(p, ink);
        break;
    case ToolGlyph::Call:
        DrawCall(p, ink);
        break;
    case ToolGlyph::Email:
        DrawEmail(p, ink);
        break;
    case ToolGlyph::Delete:
        DrawDelete(p, ink);
        break;
    case ToolGlyph::Print:
        DrawPrint(p, ink);
        break;
    case ToolGlyph::Find:
        DrawFind(p, ink);
        break;
    case ToolGlyph::Exit:
        DrawExit(p, ink);
        break;
    }
}

QImage Canvas(qreal dpr) {
    // Example: a ratio of 1.5 gives lround(36) = 36 pixels, and 1.25 gives 30.
    const int edge = int(std::lround(kToolGlyphSize * dpr));
    QImage image(edge, edge, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are uninitialised, so the canvas is cleared to transparent before any
    // drawing.
    image.fill(Qt::transparent);
    return image;
}

// The glyph's own shape in a flat colour, for its shadow.
QImage Silhouette(const QImage& glyph, const QColor& colour) {
    QImage shadow = glyph;
    QPainter p(&shadow);
    // SourceIn keeps each pixel's alpha from the glyph and takes the colour from the fill. The
    // result is the glyph's exact shape in one colour, scaled by the fill's own alpha of 90.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(shadow.rect(), colour);
    return shadow;
}

// Disabled: every pixel a light grey of its own brightness, a little transparent.
void Grey(QImage& image) {
    // Converting to non-premultiplied ARGB32 lets the loop read and write plain colour channels
    // before converting back.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            // Example: a white pixel (grey 255) becomes 118 + 76 = 194 and a black one becomes
            // 118, so every level stays within 118..194. Blue is 6 higher, and an alpha of 200
            // becomes 160.
            const int level = 118 + qGray(pixel) * 3 / 10;
            line[x] = qRgba(level, level, level + 6, qAlpha(pixel) * 8 / 10);
        }
    }
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QImage RenderToolGlyph(ToolGlyph glyph, GlyphLook look, qreal devicePixelRatio) {
    const Inks ink = InksFor(look);
    QImage shape = Canvas(devicePixelRatio);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        // Scaling lets the Draw functions' 24-unit coordinates cover the whole canvas at any
        // ratio.
        p.scale(devicePixelRatio, devicePixelRatio);
        DrawGlyph(p, glyph, ink);
    }

    QImage result = Canvas(devicePixelRatio);
    {
        QPainter p(&result);
        p.setRenderHint(QPainter::Antialiasing);
        if (look == GlyphLook::Highlight) {
            // This painter is not scaled, so half is measured in device pixels. The glow fades
            // from alpha 96 at the centre to none at the edge.
            const qreal half = result.width() / 2.0;
            QRadialGradient glow(QPointF(half, half), half);
            glow.setColorAt(0.0, QColor(255, 255, 255, 96));
            glow.setColorAt(0.6, QColor(255, 255, 255, 40));
            glow.setColorAt(1.0, QColor(255, 255, 255, 0));
            p.fillRect(result.rect(), glow);
        }
        if (look != GlyphLook::Disabled)
            p.drawImage(QPointF(0, devicePixelRatio), Silhouette(shape, QColor(0, 40, 120, 90)));
        p.drawImage(0, 0, shape);
    }
    // Grey works on the composed image, which for Disabled holds only the glyph, since no glow or
    // shadow was drawn.
    if (look == GlyphLook::Disabled)
        Grey(result);
    // With the ratio set, Qt draws the image at 24 × 24 device-independent units.
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

} // namespace artwork
