/*
 * Paints the program's logo and the two faces of a contact card with QPainter, each laid out on a
 * fixed design grid that is scaled to fill the given area. Both drawing functions save and restore
 * the painter around their work, so the caller's pen, brush and transform are unchanged
 * afterwards. A shared helper draws a person's head and shoulders at any scale, and callers clip
 * it to a round medallion.
 */
#include "controls/AppLogo.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace artwork {

namespace {

// The logo is drawn on a 64 × 64 grid.
constexpr qreal kGrid = 64.0;

void PersonBust(QPainter& p, const QPointF& head, qreal scale, const QColor& colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(head, 4.6 * scale, 4.6 * scale);
    QPainterPath shoulders;
    const qreal top = head.y() + 6.2 * scale;
    const qreal half = 8.2 * scale;
    shoulders.moveTo(head.x() - half, top + 7.5 * scale);
    shoulders.cubicTo(head.x() - half, top + 1.2 * scale, head.x() - 4.4 * scale, top, head.x(),
                      top);
    shoulders.cubicTo(head.x() + 4.4 * scale, top, head.x() + half, top + 1.2 * scale,
                      head.x() + half, top + 7.5 * scale);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
}

} // namespace

void DrawAppLogo(QPainter& p, const QRectF& area) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(area.topLeft());
    // x and y are scaled separately, so the 64 × 64 grid is stretched when area is not square.
    p.scale(area.width() / kGrid, area.height() / kGrid);

    // Index tabs behind the right edge of the cover.
    const QColor tabs[] = {QColor(46, 204, 94), QColor(255, 184, 28), QColor(244, 67, 54)};
    p.setPen(Qt::NoPen);
    // The tabs sit at y 11, 24 and 37, each 10 units high; the cover drawn next spans x 9 to 55
    // and hides their left half.
    for (int i = 0; i < 3; ++i) {
        p.setBrush(tabs[i]);
        p.drawRoundedRect(QRectF(50, 11 + i * 13, 10, 10), 2.5, 2.5);
    }

    QLinearGradient cover(QPointF(0, 4), QPointF(0, 60));
    cover.setColorAt(0, QColor(52, 150, 255));
    cover.setColorAt(1, QColor(0, 96, 222));
    p.setBrush(cover);
    p.drawRoundedRect(QRectF(9, 4, 46, 56), 6, 6);
    p.setBrush(QColor(0, 74, 178));
    // A rounded strip plus a square rectangle over its right part, merged with the winding fill,
    // leaves only the spine's left corners rounded.
    QPainterPath spine;
    spine.addRoundedRect(QRectF(9, 4, 12, 56), 6, 6);
    spine.addRect(QRectF(15, 4, 6, 56));
    spine.setFillRule(Qt::WindingFill);
    p.drawPath(spine.simplified());

    // Binding rings.
    p.setBrush(QColor(236, 241, 250));
    for (int i = 0; i < 4; ++i)
        p.drawRoundedRect(QRectF(4.5, 11 + i * 12.5, 11, 4.2), 2.1, 2.1);

    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QPointF(37, 25), 12, 12);
    // The clip is kept between save and restore, so only the bust is cut to the white circle and
    // the lines below are not.
    p.save();
    QPainterPath medallion;
    medallion.addEllipse(QPointF(37, 25), 12, 12);
    p.setClipPath(medallion);
    PersonBust(p, QPointF(37, 22.5), 1.0, QColor(0, 104, 230));
    p.restore();

    p.setPen(QPen(QColor(255, 255, 255, 225), 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(27, 45), QPointF(47, 45));
    p.setPen(QPen(QColor(255, 255, 255, 160), 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(30, 52), QPointF(44, 52));
    p.restore();
}

void DrawContactCard(QPainter& p, const QRectF& area, bool front) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(area.topLeft());
    // The card is laid out on a 40 × 26 grid; the back is a gradient with a translucent disc and a
    // white bust, and the front is a white card with a blue header band, a round photo and three
    // text lines.
    p.scale(area.width() / 40.0, area.height() / 26.0);
    if (!front) {
        QLinearGradient back(QPointF(0, 0), QPointF(40, 26));
        back.setColorAt(0, QColor(52, 150, 255));
        back.setColorAt(1, QColor(0, 90, 214));
        p.setPen(QPen(QColor(255, 255, 255, 220), 1.2));
        p.setBrush(back);
        p.drawRoundedRect(QRectF(0.5, 0.5, 39, 25), 3.5, 3.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 70));
        p.drawEllipse(QPointF(20, 13), 8, 8);
        PersonBust(p, QPointF(20, 11), 0.62, QColor(255, 255, 255, 230));
        p.restore();
        return;
    }
    p.setPen(QPen(QColor(0, 90, 200), 1.0));
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(QRectF(0.5, 0.5, 39, 25), 3.5, 3.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 124, 254));
    // A 5-unit rounded band with a plain rectangle over its lower part gives a header whose top
    // corners alone look rounded.
    p.drawRoundedRect(QRectF(0.5, 0.5, 39, 5), 2.5, 2.5);
    p.drawRect(QRectF(0.5, 3, 39, 2.5));
    p.setBrush(QColor(226, 238, 255));
    p.drawEllipse(QPointF(10, 15), 6.2, 6.2);
    p.save();
    QPainterPath medallion;
    medallion.addEllipse(QPointF(10, 15), 6.2, 6.2);
    p.setClipPath(medallion);
    PersonBust(p, QPointF(10, 13.6), 0.55, QColor(0, 104, 230));
    p.restore();
    p.setPen(QPen(QColor(90, 120, 170), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19.5, 11), QPointF(35, 11));
    p.setPen(QPen(QColor(160, 180, 210), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19.5, 15.5), QPointF(32, 15.5));
    p.drawLine(QPointF(19.5, 20), QPointF(29, 20));
    p.restore();
}

} // namespace artwork
