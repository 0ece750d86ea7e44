/*
 * Turns a CardInput into one call of the loaded library's draw function, leaving what the surface
 * and host recorded, plus the returned result, in a CardDrawing. Apply edits a CardInput from
 * "name=value" items through tables of pointers to members, and Describe joins a fault list into
 * one message.
 */
#include "CardDrawing.h"

#include "DisplayerLibrary.h"

#include <map>

namespace orvtest {

void DrawCard(const CardInput& input, CardDrawing& drawing) {
    // The records own the C strings the library reads, so they must outlive the call; here they
    // live until DrawCard returns.
    const CardRecords records(input);
    drawing.result = DisplayerLibrary::Instance().Draw()(
        drawing.surface, records.texts, records.style, records.layout, drawing.host);
}

void Apply(CardInput& input, const QStringList& settings) {
    // Built once, on the first call; each entry maps a setting's name to the member it writes.
    static const std::map<QString, std::string CardInput::*> texts = {
        {"firstName", &CardInput::firstName},
        {"lastName", &CardInput::lastName},
        {"companyName", &CardInput::companyName},
        {"homePhone", &CardInput::homePhone},
        {"workPhone", &CardInput::workPhone},
        {"mobilePhone", &CardInput::mobilePhone},
        {"faxNumber", &CardInput::faxNumber},
        {"pagerNumber", &CardInput::pagerNumber},
        {"streetAddress", &CardInput::streetAddress},
        {"cityLine", &CardInput::cityLine},
        {"country", &CardInput::country},
        {"emailAddress", &CardInput::emailAddress},
        {"note", &CardInput::note},
        {"homepage", &CardInput::homepage},
        {"picture", &CardInput::picture},
        {"title", &CardInput::title},
        {"fontFace", &CardInput::fontFace},
        {"workLabel", &CardInput::workLabel},
        {"homeLabel", &CardInput::homeLabel},
        {"faxLabel", &CardInput::faxLabel},
        {"pagerLabel", &CardInput::pagerLabel},
        {"mobileLabel", &CardInput::mobileLabel},
    };
    static const std::map<QString, int CardInput::*> numbers = {
        {"maximized", &CardInput::maximized},
        {"pictureWidth", &CardInput::pictureWidth},
        {"pictureHeight", &CardInput::pictureHeight},
    };
    for (const QString& setting : settings) {
        // Without a '=', indexOf gives -1, so left and mid both return the whole item, which
        // becomes both the name and the value.
        const qsizetype at = setting.indexOf(QLatin1Char('='));
        const QString name = setting.left(at);
        const QByteArray value = setting.mid(at + 1).toUtf8();
        // fullName is handled apart because it is optional: "fullName=" sets it to an empty
        // string, which CardRecords then uses as is instead of joining the first and last names.
        if (name == QLatin1String("fullName"))
            input.fullName = value.toStdString();
        else if (const auto text = texts.find(name); text != texts.end())
            input.*(text->second) = value.toStdString();
        else if (const auto number = numbers.find(name); number != numbers.end())
            input.*(number->second) = value.toInt();
        else
            qFatal("no CardInput field named %s", qPrintable(name));
    }
}

QString Describe(const std::vector<std::string>& faults) {
    QStringList lines;
    for (const std::string& fault : faults)
        lines << QString::fromStdString(fault);
    // An empty list gives an empty string.
    return lines.join(QLatin1String("; "));
}

} // namespace orvtest
