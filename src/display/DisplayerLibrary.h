#pragma once

#include "displayer/DisplayContract.h"

#include <QString>
#include <QStringList>

namespace platform {
class Prompter;
}

// The display plug-in. It is opened once and never closed: the card cannot be drawn
// without it, and the program keeps using it until it ends.
namespace displayer_library {

inline constexpr const char* kFileName = "orvdisplay.so";

// The program's own folder first, then the system's normal library search.
QStringList DefaultCandidates();

// Opens the first candidate that loads and binds DrawDisplay in it; a candidate that
// loads but lacks the export is not passed over for the next one. Null on failure,
// with the loader's reason in error.
DrawDisplayFunction TryBind(const QStringList& candidates, QString* error = nullptr);

// The same, but a failure is fatal: the missing-file box, then the exit with -1.
DrawDisplayFunction BindOrExit(platform::Prompter& prompter, const QStringList& candidates);

} // namespace displayer_library
