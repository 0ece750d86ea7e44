#include "app/CopyTexts.h"

namespace copytext {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

using Field = CEntry::Field;

// Adds caption, text and a line end when the text is not empty.
void AddLine(std::string& out, std::string_view caption, std::string_view text) {
    if (text.empty())
        return;
    out.append(caption).append(text).append(kLineEnd);
}

} // namespace

std::string StreetBlock(const CEntry& entry) {
    std::string block(entry.Get(Field::StreetAddress));
    block.append(1, '\r').append(entry.GetCityStateZip());
    block.append(1, '\r').append(entry.Get(Field::Country));
    return block;
}

std::string AllFields(const CEntry& shown, const CEntry& working) {
    std::string out = shown.GetFullName();
    out.append(kLineEnd);
    AddLine(out, "(Home) ", shown.Get(Field::HomePhone));
    AddLine(out, "(Work) ", shown.Get(Field::WorkPhone));
    AddLine(out, "(Mobile) ", shown.Get(Field::MobilePhone));
    AddLine(out, "(Fax) ", shown.Get(Field::FaxNumber));
    AddLine(out, "(Pager) ", shown.Get(Field::PagerNumber));
    AddLine(out, {}, shown.Get(Field::StreetAddress));
    AddLine(out, {}, working.GetCityStateZip());
    AddLine(out, {}, working.Get(Field::Country));
    AddLine(out, {}, shown.Get(Field::EmailAddress));
    out.append(shown.Get(Field::Homepage));
    return out;
}

std::string LetterAddress(const CEntry& entry) {
    std::string out;
    if (const std::string_view company = entry.Get(Field::CompanyName); !company.empty())
        out.append(company).append(kLineEnd);
    out.append(entry.GetFullName()).append(kLineEnd);
    out.append(entry.Get(Field::StreetAddress)).append(kLineEnd);
    out.append(entry.GetCityStateZip()).append(kLineEnd);
    out.append(entry.Get(Field::Country));
    return out;
}

std::string Text(CopyItem item, const CEntry& shown, const CEntry& working) {
    const auto field = [&shown](Field which) { return std::string(shown.Get(which)); };
    switch (item) {
    case CopyItem::FullName:
        return shown.GetFullName();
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
    return {};
}

QString ForClipboard(std::string_view bytes, const TextCodec& codec) {
    QString text = codec.ToUi(bytes); // CR LF is LF from here
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace copytext
