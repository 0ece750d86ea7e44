#include "platform/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>

// Relative to the installed program's folder; the build sets them from its install
// layout.
#ifndef ORV_PRIVATE_LIBDIR_FROM_BINDIR
#define ORV_PRIVATE_LIBDIR_FROM_BINDIR "../lib/orvanta"
#endif
#ifndef ORV_DOCDIR_FROM_BINDIR
#define ORV_DOCDIR_FROM_BINDIR "../share/doc/orvanta"
#endif

namespace platform {

QStringList ProgramFileCandidates(ProgramFile kind, const QString& name) {
    QStringList candidates;
    if (QCoreApplication::instance()) {
        const QDir program(QCoreApplication::applicationDirPath());
        candidates << program.filePath(name);
        const char* installed =
            kind == ProgramFile::Library ? ORV_PRIVATE_LIBDIR_FROM_BINDIR : ORV_DOCDIR_FROM_BINDIR;
        candidates << QDir::cleanPath(
            program.filePath(QLatin1String(installed) + QLatin1Char('/') + name));
    }
    if (kind == ProgramFile::Library)
        candidates << name;
    return candidates;
}

} // namespace platform
