#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Where the program finds the files it brings: the libraries it loads and the note
// program lie beside it, in the build folder and in its private folder once
// installed; the manual lies beside it in the build folder, and in the documentation
// folder once installed, found from the program's own place so that an installation
// may live under any prefix.
enum class ProgramFile { Library, Manual };

// The places to try for name, in order; a bare library name last, for dlopen's own
// search.
QStringList ProgramFileCandidates(ProgramFile kind, const QString& name);

} // namespace platform
