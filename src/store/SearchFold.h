#pragma once

#include "store/TextCodec.h"

#include <QString>
#include <string>
#include <string_view>

// Text as searching compares it, so that names are found however they are typed:
// full Unicode case folding, the compatibility decomposition (NFKD) without its
// nonspacing marks, and the letters that do not decompose spelled plainly (ł l,
// ø o, đ ð d, ß ss, æ ae, œ oe, þ th, ı i, ħ h, ŧ t). "Zoë" folds to "zoe",
// "Łukasz" to "lukasz", "İstanbul" to "istanbul"; ASCII only changes case.
QString FoldForSearch(const QString& text);

// The same for store bytes in the file's code page, appended to out as UTF-8. Bytes
// that are not UTF-8 in a UTF-8 text are kept as they are.
void AppendSearchFolded(std::string& out, std::string_view bytes, CodePage page);
// A typed text folded as UTF-8; a line break becomes CR LF, as the store keeps it.
std::string SearchFoldedUtf8(const QString& text);
