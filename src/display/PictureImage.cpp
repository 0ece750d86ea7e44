/*
 * Converts a PictureView into a Qt image one pixel at a time through PixelAt, so that every depth
 * the view can hold comes out as 32-bit RGB, and draws that image.
 */
#include "display/PictureImage.h"

#include <QPainter>

QImage PictureToImage(const PictureView& picture) {
    if (picture.IsNull())
        return {};
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    // QImage comes out null when it cannot allocate the size asked for.
    if (image.isNull())
        return {};
    for (int y = 0; y < picture.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < picture.width; ++x) {
            const PictureColor color = PixelAt(picture, x, y);
            line[x] = qRgb(color.red, color.green, color.blue);
        }
    }
    return image;
}

void DrawPicture(QPainter& painter, QPoint topLeft, const PictureView& picture) {
    // The image is built again on every call; nothing is kept between draws.
    const QImage image = PictureToImage(picture);
    if (!image.isNull())
        painter.drawImage(topLeft, image);
}
