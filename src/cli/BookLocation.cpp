/*
 * Picks the default data file from the environment: ORVANTA_DATA first, then an absolute
 * XDG_DATA_HOME, then HOME's .local/share, appending data.dat to the chosen folder.
 */
#include "cli/BookLocation.h"

#include <QDir>

namespace cli {

QString DefaultBookPath(const QProcessEnvironment& environment) {
    QString folder = environment.value(QStringLiteral("ORVANTA_DATA"));
    if (folder.isEmpty()) {
        QString data = environment.value(QStringLiteral("XDG_DATA_HOME"));
        // The base directory rules ignore a relative XDG_DATA_HOME.
        if (data.isEmpty() || QDir::isRelativePath(data))
            data = environment.value(QStringLiteral("HOME")) + QStringLiteral("/.local/share");
        folder = data + QStringLiteral("/Orvanta");
    }
    return QDir(folder).absoluteFilePath(QStringLiteral("data.dat"));
}

} // namespace cli
