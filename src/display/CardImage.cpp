/*
 * Decodes the picture file at a path into a QImage scaled to fit a box, or returns a null image
 * with a reason. PNG files are read by Qt's reader from a descriptor opened through
 * OpenPictureFile. Other kinds are loaded by CCardPicture and converted with PictureToImage. Both
 * paths end in Fitted.
 */
#include "display/CardImage.h"

#include "display/CardPicture.h"
#include "display/PictureFile.h"
#include "display/PictureImage.h"

#include <QFile>
#include <QImageReader>
#include <unistd.h>

namespace {

// FitInside picks the target size and keeps the proportions, so scaling to exactly that size uses
// IgnoreAspectRatio. When the size is unchanged, the image is returned as it is.
QImage Fitted(const QImage& image, PictureBox fit) {
    const PictureBox size = FitInside(image.width(), image.height(), fit);
    if (size.width == image.width() && size.height == image.height())
        return image;
    return image.scaled(size.width, size.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

CardImage DecodePng(const std::string& path, PictureBox fit) {
    // Through our own open, so that a named pipe or a folder is refused, not waited on.
    const int fd = OpenPictureFile(path);
    if (fd < 0)
        return {{}, QStringLiteral("Cannot open the file")};
    QFile file;
    // Once open succeeds, AutoCloseHandle makes QFile close the descriptor. When open fails, the
    // descriptor is closed here by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {{}, QStringLiteral("Cannot open the file")};
    }
    QImageReader reader(&file, "png");
    // The size is asked for before read, so a picture over the size limit is refused before its
    // pixels are decoded.
    const QSize natural = reader.size();
    if (!natural.isValid())
        return {{}, reader.errorString()};
    if (!IsAcceptablePictureSize(natural.width(), natural.height()))
        return {{}, QStringLiteral("The picture is too large to show")};
    const QImage image = reader.read();
    if (image.isNull())
        return {{}, reader.errorString()};
    // The reader's own scaling mangles palette images; scale true colour instead.
    const QImage colour = image.convertToFormat(
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return {Fitted(colour, fit), {}};
}

} // namespace

CardImage DecodeCardImage(const std::string& path, PictureBox fit) {
    if (PictureKindOf(path) == PictureKind::Png)
        return DecodePng(path, fit);
    // CCardPicture refuses unknown kinds itself, so their reason comes from LastError.
    CCardPicture picture;
    if (!picture.Load(path, fit))
        return {{}, QString::fromStdString(picture.LastError())};
    const QImage image = PictureToImage(picture.View());
    if (image.isNull())
        return {{}, QStringLiteral("Out of memory for the picture")};
    return {Fitted(image, fit), {}};
}
