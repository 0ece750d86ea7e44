#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Where the program finds the files it brings: in the build folder they lie beside
// it; installed, the libraries it loads sit in a private library folder and the
// manual in the documentation folder, both found from the program's own place, so
// that an installation may live under any prefix.
enum class ProgramFile { Library, Manual };

// The places to try for name, in order; a bare library name last, for dlopen's own
// search.
QStringList ProgramFileCandidates(ProgramFile kind, const QString& name);

} // namespace platform
