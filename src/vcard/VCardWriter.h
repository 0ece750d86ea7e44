#pragma once

#include "store/Entry.h"
#include "store/TextCodec.h"
#include "vcard/VCard.h"

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vcard {

struct CWriteOptions {
    Version version = Version::V4;
    // The code page the entries' bytes are in; cards are always UTF-8.
    CodePage page = CodePage::Utf8;
    // The picture at a path, to be carried inline; nothing when it cannot be read
    // (the card is then written without one). ReadPictureFile unless set.
    std::function<std::optional<CPhoto>(const QString& path)> readPicture;
    // Hears now and then how many cards of how many are written; when it says no,
    // writing stops there.
    std::function<bool(std::size_t done, std::size_t total)> goOn;
};

// The picture file at path, when it can be read.
std::optional<CPhoto> ReadPictureFile(const QString& path);

// One card for the entry, its group named in CATEGORIES: N and FN, ORG, the five
// telephones with their types, ADR, EMAIL, URL, NOTE, PHOTO, and a UID (CardUid).
// CR LF line ends, lines folded at 75 octets, UTF-8.
std::string WriteCard(const CEntry& entry, std::string_view groupName, const CWriteOptions& options,
                      int occurrence = 1);

// One card of an export: an entry and the name of its group.
struct CCardSource {
    const CEntry* entry = nullptr;
    const std::string* group = nullptr;
};
// The cards of sources in order; entries of one group with the same names get UIDs of
// their own.
std::string WriteCards(const std::vector<CCardSource>& sources, const CWriteOptions& options);

// The card's UID, which address books that sync (khard, for one) require: made from
// the group and the names, so that exporting an entry again gives the same one.
// occurrence tells apart entries of one group with the same names (2 for the second).
QString CardUid(const CEntry& entry, std::string_view groupName, int occurrence = 1);

// Cuts a line into lines of at most 75 octets, never inside a UTF-8 character; each
// ends in CR LF, and each after the first starts with a blank.
void AppendFolded(std::string& out, std::string_view line);

// A URI as a card writes it. Strictly a URI needs no escapes, but the readers in
// use (python-vobject, and khard over it) split values at commas, and every reader
// takes a backslash for an escape: so a comma is escaped, and a backslash where it
// would read as one.
QString EscapeUri(const QString& uri);

// A text value as a card writes it: backslash, comma and semicolon escaped, each
// line break written as \n.
QString EscapeText(const QString& text);

} // namespace vcard
