#pragma once

#include "store/Entry.h"
#include "store/TextCodec.h"

#include <QString>
#include <string>
#include <string_view>

// What a copy command puts on the clipboard. The same thirteen commands sit in the
// main menu, the name list's menu and the card's menu.
enum class CopyItem {
    FullName,
    CompanyName,
    EmailAddress,
    WorkPhone,
    HomePhone,
    MobilePhone,
    PagerNumber,
    FaxNumber,
    StreetAddress,
    Homepage,
    Note,
    AllFields,
    LetterAddress,
};

// The copied texts as the book's bytes, with the book's line ends. The single fields
// and most of All Fields come from the card's copy of the shown entry; the city line
// and the country of All Fields and the whole Letter Address from the working entry,
// which may differ from the card after the list was refilled.
namespace copytext {

// The texts All Fields and the Letter Address are made of, wherever they come from:
// the book's entries here, the note program's fields there.
struct CParts {
    std::string_view fullName, company, homePhone, workPhone, mobilePhone, faxNumber, pagerNumber,
        street, cityLine, country, email, homepage;
};
// All Fields and the Letter Address of the parts, with lineEnd between lines.
std::string AllFieldsOf(const CParts& parts, std::string_view lineEnd);
std::string LetterAddressOf(const CParts& parts, std::string_view lineEnd);

// Street, city line and country, each pair parted by a lone CR even when empty.
std::string StreetBlock(const CEntry& entry);
// The full name, then each non-empty line of the entry with CR LF after it; the
// phones with fixed captions in the order Home, Work, Mobile, Fax, Pager. The home
// page, last, has no line end after it.
std::string AllFields(const CEntry& shown, const CEntry& working);
// The company (when there is one), the full name, the street, the city line and the
// country, one a line, empty ones keeping their line; nothing after the country.
std::string LetterAddress(const CEntry& entry);
std::string Text(CopyItem item, const CEntry& shown, const CEntry& working);

// The bytes as the desktop's clipboard takes them: text of the book's code page with
// LF line ends, the lone CRs of the street block included.
QString ForClipboard(std::string_view bytes, const TextCodec& codec);

} // namespace copytext
