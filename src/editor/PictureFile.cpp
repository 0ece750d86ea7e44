/*
 * Answers the editor's questions about a picture path using only QFileInfo and standard locations.
 * Nothing here opens or decodes the file.
 */
#include "editor/PictureFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QStringList PictureFilters() {
    return {QStringLiteral("Picture Files (*.bmp *.jpg *.jpeg *.png)"),
            QStringLiteral("Bitmap Files (*.bmp)"), QStringLiteral("JPEG Files (*.jpg *.jpeg)"),
            QStringLiteral("PNG Files (*.png)")};
}

QString PictureStartFolder(const QString& currentPicture) {
    if (!currentPicture.isEmpty()) {
        // For a bare name such as "me.png", the folder is the working directory, since QFileInfo
        // resolves relative paths from there.
        const QString folder = QFileInfo(currentPicture).absolutePath();
        if (QFileInfo(folder).isDir())
            return folder;
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

QString PictureFileWarning(const QString& picture) {
    if (picture.isEmpty())
        return {};
    const QFileInfo file(picture);
    // The checks run in this order, so a folder path reports "not a file" and only an existing
    // file is tested for reading.
    if (!file.exists())
        return QStringLiteral("The picture file does not exist.");
    if (!file.isFile())
        return QStringLiteral("The picture is not a file.");
    if (!file.isReadable())
        return QStringLiteral("The picture file cannot be read.");
    return {};
}
