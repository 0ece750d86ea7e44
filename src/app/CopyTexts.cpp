/*
 * Builds the texts the copy commands put on the clipboard, as the book's bytes. Text picks the
 * text for one CopyItem. All Fields and the Letter Address first gather their pieces into a CParts
 * of string views, then hand it to AllFieldsOf or LetterAddressOf, which can also be fed from
 * other sources. ForClipboard is the last step: it turns those bytes into desktop text with LF
 * line ends.
 */
#include "app/CopyTexts.h"

namespace copytext {

namespace {

// The line end the book's own texts use between lines. AllFieldsOf and LetterAddressOf take theirs
// as a parameter instead.
constexpr std::string_view kLineEnd = "\r\n";

using Field = CEntry::Field;

// Adds caption, text and a line end when the text is not empty.
void AddLine(std::string& out, std::string_view caption, std::string_view text,
             std::string_view lineEnd) {
    // An empty text drops its caption as well, so a missing fax leaves no bare "(Fax) " line.
    if (text.empty())
        return;
    out.append(caption).append(text).append(lineEnd);
}

// The full name, or for a firm without a person's names the firm's name: a lone
// blank is no name to paste.
std::string NameOf(const CEntry& entry) {
    // The company stands in only when both the first and the last name are empty; a first name
    // alone still goes through GetFullName.
    if (entry.Get(Field::FirstName).empty() && entry.Get(Field::LastName).empty())
        return std::string(entry.Get(Field::CompanyName));
    return entry.GetFullName();
}

} // namespace

// The name line is always written, even when it is empty, so the result always starts with it;
// each later line appears only when its text is non-empty. E.g. name "Ann Lee", home phone "555
// 0101", everything else empty: "Ann Lee" CR LF "(Home) 555 0101" CR LF, then the empty home page
// adds nothing.
std::string AllFieldsOf(const CParts& parts, std::string_view lineEnd) {
    std::string out(parts.fullName);
    out.append(lineEnd);
    AddLine(out, "(Home) ", parts.homePhone, lineEnd);
    AddLine(out, "(Work) ", parts.workPhone, lineEnd);
    AddLine(out, "(Mobile) ", parts.mobilePhone, lineEnd);
    AddLine(out, "(Fax) ", parts.faxNumber, lineEnd);
    AddLine(out, "(Pager) ", parts.pagerNumber, lineEnd);
    AddLine(out, {}, parts.street, lineEnd);
    AddLine(out, {}, parts.cityLine, lineEnd);
    AddLine(out, {}, parts.country, lineEnd);
    AddLine(out, {}, parts.email, lineEnd);
    out.append(parts.homepage);
    return out;
}

// Unlike AllFieldsOf, only the company line is left out when it is empty. The other four lines
// keep their place, so with no street the name is followed by two line ends in a row.
std::string LetterAddressOf(const CParts& parts, std::string_view lineEnd) {
    std::string out;
    if (!parts.company.empty())
        out.append(parts.company).append(lineEnd);
    out.append(parts.fullName).append(lineEnd);
    out.append(parts.street).append(lineEnd);
    out.append(parts.cityLine).append(lineEnd);
    out.append(parts.country);
    return out;
}

// The parts are joined by single CR bytes, not CR LF. An entry with all three fields empty still
// yields two CRs.
std::string StreetBlock(const CEntry& entry) {
    std::string block(entry.Get(Field::StreetAddress));
    block.append(1, '\r').append(entry.GetCityStateZip());
    block.append(1, '\r').append(entry.Get(Field::Country));
    return block;
}

// The name and the city line are built into local strings because CParts only holds views, and
// AllFieldsOf reads those views after this point. The city line and the country come from working;
// the rest comes from shown.
std::string AllFields(const CEntry& shown, const CEntry& working) {
    const std::string fullName = NameOf(shown);
    const std::string cityLine = working.GetCityStateZip();
    CParts parts;
    parts.fullName = fullName;
    parts.homePhone = shown.Get(Field::HomePhone);
    parts.workPhone = shown.Get(Field::WorkPhone);
    parts.mobilePhone = shown.Get(Field::MobilePhone);
    parts.faxNumber = shown.Get(Field::FaxNumber);
    parts.pagerNumber = shown.Get(Field::PagerNumber);
    parts.street = shown.Get(Field::StreetAddress);
    parts.cityLine = cityLine;
    parts.country = working.Get(Field::Country);
    parts.email = shown.Get(Field::EmailAddress);
    parts.homepage = shown.Get(Field::Homepage);
    return AllFieldsOf(parts, kLineEnd);
}

// Every part comes from the one entry passed in; Text passes the working entry here.
std::string LetterAddress(const CEntry& entry) {
    const std::string fullName = entry.GetFullName();
    const std::string cityLine = entry.GetCityStateZip();
    CParts parts;
    parts.company = entry.Get(Field::CompanyName);
    parts.fullName = fullName;
    parts.street = entry.Get(Field::StreetAddress);
    parts.cityLine = cityLine;
    parts.country = entry.Get(Field::Country);
    return LetterAddressOf(parts, kLineEnd);
}

std::string Text(CopyItem item, const CEntry& shown, const CEntry& working) {
    // Copies one raw field of the shown entry into an owned string.
    const auto field = [&shown](Field which) { return std::string(shown.Get(which)); };
    switch (item) {
    case CopyItem::FullName:
        return NameOf(shown);
    case CopyItem::CompanyName:
        return field(Field::CompanyName);
    case CopyItem::EmailAddress:
        return field(Field::EmailAddress);
    case CopyItem::WorkPhone:
        return field(Field::WorkPhone);
    case CopyItem::HomePhone:
        return field(Field::HomePhone);
    case CopyItem::MobilePhone:
        return field(Field::MobilePhone);
    case CopyItem::PagerNumber:
        return field(Field::PagerNumber);
    case CopyItem::FaxNumber:
        return field(Field::FaxNumber);
    case CopyItem::StreetAddress:
        return StreetBlock(shown);
    case CopyItem::Homepage:
        return field(Field::Homepage);
    case CopyItem::Note:
        return field(Field::Note);
    case CopyItem::AllFields:
        return AllFields(shown, working);
    case CopyItem::LetterAddress:
        return LetterAddress(working);
    }
    // Reached only for a value outside the enumeration, which gives an empty text.
    return {};
}

// After ToUi the CR LF pairs are already LF. The replace then turns the lone CRs of StreetBlock
// into LF, so "Main St" CR "Town" becomes two lines.
QString ForClipboard(std::string_view bytes, const TextCodec& codec) {
    QString text = codec.ToUi(bytes); // CR LF is LF from here
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace copytext
