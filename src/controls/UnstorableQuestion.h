#pragma once

#include "store/TextCodec.h"

#include <QString>

namespace platform {
class Prompter;
}

// Before typed texts are stored in a book whose code page has no place for some of
// their characters (a Windows-1252 file): names those characters and asks whether
// to store them as '?'. True when there are none or the user says OK.
bool AcceptUnstorable(platform::Prompter& prompter, const TextCodec& codec, const QString& typed);
