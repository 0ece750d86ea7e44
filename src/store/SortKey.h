#pragma once

#include "store/TextCodec.h"

#include <string>
#include <string_view>

// The key name lists sort by, compared byte by byte. Texts that differ only in case
// get equal keys, and Latin letters with accents sort with their plain letters
// (Émile beside Emile, Ölaf beside Oscar); the accents only settle ties, which put
// the plain text first. An ASCII text needs no key: its bytes with A to Z folded
// compare the same way.
std::string NameSortKey(std::string_view text, CodePage page);
