#include "controls/LinkAddress.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace controls {

QUrl LinkUrl(const QString& target) {
    const QString text = target.trimmed();
    if (text.isEmpty())
        return {};
    // Absolute and home paths become file URLs without any check that they exist: "~/notes"
    // becomes the home path plus "/notes", then cleaned.
    if (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1String("~/"))) {
        const QString path =
            text.startsWith(QLatin1Char('~')) ? QDir::homePath() + text.mid(1) : text;
        return QUrl::fromLocalFile(QDir::cleanPath(path));
    }
    // A relative name counts as a file only when it exists relative to the current directory.
    if (QFileInfo::exists(text))
        return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
    if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return QUrl(QStringLiteral("https://") + text, QUrl::StrictMode);

    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (scheme.match(text).hasMatch()) {
        QUrl url(text, QUrl::StrictMode);
        return url.isValid() ? url : QUrl();
    }
    static const QRegularExpression mail(QStringLiteral("^[^@\\s/]+@[^@\\s/]+\\.[^@\\s/]+$"));
    if (mail.match(text).hasMatch())
        return QUrl(QStringLiteral("mailto:") + text, QUrl::StrictMode);
    static const QRegularExpression host(
        QStringLiteral("^[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+(:[0-9]+)?([/?#]\\S*)?$"));
    if (host.match(text).hasMatch())
        return QUrl(QStringLiteral("https://") + text, QUrl::StrictMode);
    return {};
}

QString LinkPreflightError(const QUrl& url) {
    if (!url.isValid())
        return QStringLiteral("The address is empty or not valid.");
    if (!url.isLocalFile())
        return {};
    const QFileInfo file(url.toLocalFile());
    // An existing file fails only when it is unreadable. A missing file is told apart by whether
    // its folder exists.
    if (file.exists())
        return file.isReadable() ? QString() : OpenErrorText(kAccessDenied);
    return QFileInfo::exists(file.absolutePath()) ? OpenErrorText(kFileNotFound)
                                                  : OpenErrorText(kPathNotFound);
}

// Codes not listed fall to the default, which shows the number: 4 gives "Unknown Error (4)
// occurred."
QString OpenErrorText(int code) {
    switch (code) {
    case 0:
        return QStringLiteral("The operating system is out\nof memory or resources.");
    case 2:
        return QStringLiteral("The specified file was not found.");
    case 3:
        return QStringLiteral("The specified path was not found.");
    case 5:
        return QStringLiteral("The operating system denied\naccess to the specified file.");
    case 8:
        return QStringLiteral("There was not enough memory to complete the operation.");
    case 11:
        return QStringLiteral("The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
    case 26:
        return QStringLiteral("A sharing violation occurred. ");
    case 27:
        return QStringLiteral("The filename association is\nincomplete or invalid.");
    case 28:
        return QStringLiteral("The DDE transaction could not\nbe completed because the request "
                              "timed out.");
    case 29:
        return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral("The DDE transaction could not\nbe completed because other DDE "
                              "transactions\nwere being processed.");
    case 31:
        return QStringLiteral("There is no application associated\nwith the given filename "
                              "extension.");
    case 32:
        return QStringLiteral("The specified dynamic-link library was not found.");
    default:
        return QStringLiteral("Unknown Error (%1) occurred.").arg(code);
    }
}

} // namespace controls
