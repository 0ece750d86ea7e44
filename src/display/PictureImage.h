#pragma once

#include "display/Picture.h"

#include <QImage>
#include <QPoint>

class QPainter;

// The picture as a top-down 32-bit image of its natural size; null for a null view.
QImage PictureToImage(const PictureView& picture);

// Draws the picture at its natural size with its top-left corner at topLeft.
void DrawPicture(QPainter& painter, QPoint topLeft, const PictureView& picture);
