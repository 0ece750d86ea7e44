#pragma once

#include <QString>
#include <QUrl>

namespace controls {

// The address a link's target stands for: a URL with a scheme as it is, "www.host"
// as https, an existing local path as a file URL, "name@host" as mail. Invalid when the
// target names nothing the desktop could open.
QUrl LinkUrl(const QString& target);

// Why opening `url` would fail before the desktop is even asked, as a text for the
// hyperlink error box; empty when nothing is known to be wrong.
QString LinkPreflightError(const QUrl& url);

// The text the error box shows for one of the classic shell open codes.
QString OpenErrorText(int code);

// Shell open codes the desktop's failures are reported under.
enum OpenErrorCode {
    kFileNotFound = 2,
    kPathNotFound = 3,
    kAccessDenied = 5,
    kNoAssociation = 31,
};

} // namespace controls
