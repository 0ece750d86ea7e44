/*
 * Builds what a desktop note shows and what its Copy menu puts on the clipboard, all from one
 * CPostFields. NoteTextOf assembles the body from the company, name, labelled numbers and an
 * address block, and sets the link flag and the headed note text that the layout draws below it.
 * CopyCommands lists the menu's captions and ids, and CopiedText maps such an id either to one
 * field or to a combined text. Combined texts come from the shared copytext functions, for which
 * Parts turns the fields into UTF-8 strings with views into them.
 */
#include "note/NoteText.h"

#include "app/CopyTexts.h"

#include <string>
#include <string_view>

namespace note {

namespace {

using F = PostField;

// The leading newline ends the line before it; NoteTextOf adds this once, before the first
// non-empty address field.
const QString kSeparator = QStringLiteral("\n---------------------------------");
// Begins with a newline, so the note's heading starts on a line of its own below whatever the
// layout drew before it.
const QString kNoteHeading = QStringLiteral("\n---------------------------------\nNOTE:\n");

// The note's fields as the parts of the copied texts the main program makes too; the
// texts are held as UTF-8 while the parts point into them.
struct Parts {
    // Every string is pushed before any view is taken, because growing the vector may move short
    // strings' characters and leave earlier views dangling.
    std::vector<std::string> texts;
    copytext::CParts parts;

    explicit Parts(const CPostFields& fields) {
        // order and targets are paired by index, so both must name the same twelve fields in the
        // same order.
        const F order[] = {F::FullName,    F::CompanyName, F::HomePhone,    F::WorkPhone,
                           F::MobilePhone, F::FaxNumber,   F::PagerNumber,  F::StreetAddress,
                           F::CityLine,    F::Country,     F::EmailAddress, F::Homepage};
        for (const F field : order)
            texts.push_back(fields.Get(field).toStdString());
        std::string_view* targets[] = {&parts.fullName,    &parts.company,     &parts.homePhone,
                                       &parts.workPhone,   &parts.mobilePhone, &parts.faxNumber,
                                       &parts.pagerNumber, &parts.street,      &parts.cityLine,
                                       &parts.country,     &parts.email,       &parts.homepage};
        for (std::size_t i = 0; i < texts.size(); ++i)
            *targets[i] = texts[i];
    }
};

// The temporary Parts lives to the end of the full expression, so the views stay valid while
// AllFieldsOf reads them.
QString AllFields(const CPostFields& fields) {
    return QString::fromStdString(copytext::AllFieldsOf(Parts(fields).parts, "\n"));
}

QString LetterAddress(const CPostFields& fields) {
    return QString::fromStdString(copytext::LetterAddressOf(Parts(fields).parts, "\n"));
}

} // namespace

// The body starts with the company alone, and the name is added only when it is non-empty. For
// example, company "Acme" and name "Bob" give "Acme\nBob", an empty company gives "Bob", and an
// empty name leaves "Acme".
CNoteText NoteTextOf(const CPostFields& fields) {
    CNoteText text;
    // The same rules as the card's body.
    const QString& company = fields.Get(F::CompanyName);
    const QString& name = fields.Get(F::FullName);
    text.body = company;
    if (!name.isEmpty())
        text.body = company.isEmpty() ? name : company + u'\n' + name;
    // Numbers appear in this order, each as label, blank and number, and only when the number is
    // non-empty; an empty label still leaves the blank.
    const std::pair<F, F> numbers[] = {{F::WorkPhone, F::WorkLabel},
                                       {F::HomePhone, F::HomeLabel},
                                       {F::FaxNumber, F::FaxLabel},
                                       {F::PagerNumber, F::PagerLabel},
                                       {F::MobilePhone, F::MobileLabel}};
    for (const auto& [number, label] : numbers) {
        if (!fields.Get(number).isEmpty())
            text.body += u'\n' + fields.Get(label) + u' ' + fields.Get(number);
    }
    const F address[] = {F::StreetAddress, F::CityLine, F::Country, F::EmailAddress};
    // Makes sure the separator is added once, before the first address field that has text; with
    // all four empty there is no separator.
    bool separated = false;
    for (const F field : address) {
        if (fields.Get(field).isEmpty())
            continue;
        if (!separated)
            text.body += kSeparator;
        separated = true;
        text.body += u'\n' + fields.Get(field);
    }
    // Only a flag: the home page's address itself is not drawn, just the link text.
    text.link = !fields.Get(F::Homepage).isEmpty();
    if (!fields.Get(F::Note).isEmpty())
        text.note = kNoteHeading + fields.Get(F::Note);
    return text;
}

const std::vector<CCopyCommand>& CopyCommands() {
    using namespace noteid;
    // Built once on first use; the entries keep menu order, and Close is not among them.
    static const std::vector<CCopyCommand> commands = {
        {CopyFullName, "&Full Name"},
        {CopyCompanyName, "&Company Name"},
        {CopyEmailAddress, "&Email Address"},
        {CopyWorkPhone, "&Work Phone"},
        {CopyHomePhone, "&Home Phone"},
        {CopyMobilePhone, "&Mobile Phone"},
        {CopyPagerNumber, "Pa&ger Number"},
        {CopyFaxNumber, "Fa&x Number"},
        {CopyStreetAddress, "S&treet Address"},
        {CopyHomepage, "H&omepage"},
        {CopyNote, "&Note"},
        {CopyAllFields, "&All Fields"},
        {CopyLetterAddress, "&Letter Address"},
    };
    return commands;
}

// Single-field commands return the field as it is, even when empty; only an unknown id (Close
// included) gives no value.
std::optional<QString> CopiedText(const CPostFields& fields, int id) {
    using namespace noteid;
    switch (id) {
    case CopyFullName:
        return fields.Get(F::FullName);
    case CopyCompanyName:
        return fields.Get(F::CompanyName);
    case CopyEmailAddress:
        return fields.Get(F::EmailAddress);
    case CopyWorkPhone:
        return fields.Get(F::WorkPhone);
    case CopyHomePhone:
        return fields.Get(F::HomePhone);
    case CopyMobilePhone:
        return fields.Get(F::MobilePhone);
    case CopyPagerNumber:
        return fields.Get(F::PagerNumber);
    case CopyFaxNumber:
        return fields.Get(F::FaxNumber);
    // The street line alone, where the main program copies the whole street block.
    case CopyStreetAddress:
        return fields.Get(F::StreetAddress);
    case CopyHomepage:
        return fields.Get(F::Homepage);
    case CopyNote:
        return fields.Get(F::Note);
    // Both combined texts join their lines with LF.
    case CopyAllFields:
        return AllFields(fields);
    case CopyLetterAddress:
        return LetterAddress(fields);
    default:
        return {};
    }
}

} // namespace note
