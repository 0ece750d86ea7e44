#pragma once

#include <QString>
#include <string>
#include <string_view>

// Control characters typed or pasted into a box are not what the user means to keep,
// and the data file's delimiters are control bytes: the boxes drop them, so that what
// the user sees is what is saved.
//
// Drops U+0000 to U+001F and U+007F, except line breaks (CR LF, CR or LF): with
// keepLineBreaks each becomes one LF, the line break of a multi-line box; without it,
// one blank, so that pasted lines do not run together in a single-line box.
QString DropControlChars(const QString& text, bool keepLineBreaks);

// The same on store bytes: drops every byte below 0x20 and 0x7F.
std::string DropControlBytes(std::string_view bytes);
