/*
 * Opens URLs with the desktop's own handler, refusing invalid ones before it sees them, and starts
 * programs detached from this process.
 */
#include "platform/QtDesktop.h"

#include <QDesktopServices>
#include <QProcess>

namespace platform {

bool QtDesktop::OpenUrl(const QUrl& url) {
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool QtDesktop::StartDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

} // namespace platform
