#include "platform/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>

// Relative to the installed program's folder; the build sets it from its install
// layout.
#ifndef ORV_DOCDIR_FROM_PROGRAM
#define ORV_DOCDIR_FROM_PROGRAM "../../share/doc/orvanta"
#endif

namespace platform {

QStringList ProgramFileCandidates(ProgramFile kind, const QString& name) {
    QStringList candidates;
    if (QCoreApplication::instance()) {
        const QDir program(QCoreApplication::applicationDirPath());
        candidates << program.filePath(name);
        if (kind == ProgramFile::Manual)
            candidates << QDir::cleanPath(
                program.filePath(QLatin1String(ORV_DOCDIR_FROM_PROGRAM) + QLatin1Char('/') + name));
    }
    if (kind == ProgramFile::Library)
        candidates << name;
    return candidates;
}

} // namespace platform
