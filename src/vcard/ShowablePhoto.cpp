/*
 * Re-encodes a card picture that is neither JPEG nor bitmap as a JPEG drawn over white at quality
 * 92; the photo stays as it was when Qt cannot read it or the encoding fails.
 */
#include "vcard/ShowablePhoto.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace vcard {

void MakeShowable(CPhoto& photo) {
    if (photo.type == "jpeg" || photo.type == "bmp")
        return;
    QImage image;
    if (!image.loadFromData(QByteArray(photo.bytes.data(), qsizetype(photo.bytes.size()))))
        return;
    // On white, as a transparent background would turn black.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (buffer.open(QIODevice::WriteOnly) && flat.save(&buffer, "JPG", 92)) {
        photo.bytes = jpeg.toStdString();
        photo.type = "jpeg";
    }
}

} // namespace vcard
