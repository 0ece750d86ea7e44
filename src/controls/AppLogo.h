#pragma once

#include <QRectF>

class QPainter;

namespace artwork {

// The program's mark, an address book with index tabs, drawn to fill `area`.
void DrawAppLogo(QPainter& painter, const QRectF& area);

// A contact card, the program's small unit of artwork; `front` false draws its back.
void DrawContactCard(QPainter& painter, const QRectF& area, bool front);

} // namespace artwork
