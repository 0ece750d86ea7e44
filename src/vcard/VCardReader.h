#pragma once

#include "vcard/VCard.h"

#include <QStringList>
#include <functional>
#include <string_view>
#include <vector>

namespace vcard {

// What reading a file found besides its cards: the lines it could not read and
// cards that were cut off, for the user to hear of. A file without a single card
// is not a vCard file.
struct CReadReport {
    int cards = 0;
    QStringList problems;
};

struct CReadResult {
    std::vector<CCard> cards;
    CReadReport report;
};

// Reads every card of a file's bytes: versions 2.1, 3.0 and 4.0, folded lines,
// backslash escapes, quoted-printable and CHARSET (2.1), base64 and data: pictures,
// item groups with X-ABLabel. Bytes of any kind are read without fault; lines that
// are not vCard properties are reported, and inside a card kept among its extras.
// goOn hears now and then how many of the lines are read; when it says no, reading
// stops there.
using ReadGoOn = std::function<bool(std::size_t done, std::size_t total)>;
CReadResult ReadCards(std::string_view bytes, const ReadGoOn& goOn = {});

} // namespace vcard
