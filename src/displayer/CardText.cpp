/*
 * Joins a contact's details into the card's body text, one item per line: the company and full
 * name, then each non-empty phone number after its label, then a separator and the non-empty
 * address lines.
 */
#include "CardText.h"

namespace displayer {

namespace {

// Puts the break before the line, so the body never ends with a line break.
void AppendLine(std::string& body, std::string_view line) {
    body += '\n';
    body += line;
}

} // namespace

std::string BuildCardBody(const DisplayTexts& texts, const DisplayStyle& style) {
    const std::string_view company = TextOf(texts.companyName);
    const std::string_view fullName = TextOf(texts.fullName);
    std::string body(company);
    if (!fullName.empty()) {
        // With no company, the name becomes the first line, with no break before it.
        if (company.empty())
            body = fullName;
        else
            AppendLine(body, fullName);
    }

    const std::pair<const char*, const char*> phones[] = {
        {texts.workPhone, style.workLabel},     {texts.homePhone, style.homeLabel},
        {texts.faxNumber, style.faxLabel},      {texts.pagerNumber, style.pagerLabel},
        {texts.mobilePhone, style.mobileLabel},
    };
    for (const auto& [number, label] : phones) {
        if (TextOf(number).empty())
            continue;
        body += '\n';
        body += TextOf(label);
        body += ' ';
        body += TextOf(number);
    }

    const std::string_view address[] = {TextOf(texts.streetAddress), TextOf(texts.cityLine),
                                        TextOf(texts.country), TextOf(texts.emailAddress)};
    bool separated = false;
    for (const std::string_view line : address) {
        if (line.empty())
            continue;
        // The separator goes in once, before the first address line, and is left out when all of
        // them are empty.
        if (!separated)
            body += kSeparator;
        separated = true;
        AppendLine(body, line);
    }
    return body;
}

} // namespace displayer
