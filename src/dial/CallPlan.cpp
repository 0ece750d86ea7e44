/*
 * Builds from an entry what the call dialog lists, names and dials, and reads the modem device
 * from the user's settings. Each function stands alone and keeps no state.
 */
#include "dial/CallPlan.h"

#include "settings/SettingsKey.h"

#include <QFile>
#include <algorithm>

namespace dial {

std::vector<NumberItem> NumberItems(const CEntry& entry, const CFieldLabels& labels) {
    using F = CEntry::Field;
    // The table fixes both which fields are tried and their place in the list; empty fields are
    // skipped, so an entry with only Work and Fax numbers gives two items, Work first.
    const std::pair<F, int> kOrder[] = {{F::HomePhone, CFieldLabels::Home},
                                        {F::WorkPhone, CFieldLabels::Work},
                                        {F::MobilePhone, CFieldLabels::Mobile},
                                        {F::PagerNumber, CFieldLabels::Pager},
                                        {F::FaxNumber, CFieldLabels::Fax}};
    std::vector<NumberItem> items;
    for (const auto& [field, label] : kOrder) {
        const std::string_view number = entry.Get(field);
        if (!number.empty())
            items.push_back({field, "(" + labels.Get(label) + ") " + std::string(number)});
    }
    return items;
}

bool HasCallableNumber(const CEntry& entry) {
    return !entry.GetHomePhone().empty() || !entry.GetWorkPhone().empty() ||
           !entry.GetMobilePhone().empty() || !entry.GetPagerNumber().empty();
}

std::string CallName(const CEntry& entry) {
    std::string company = entry.GetCompanyName();
    return company.empty() ? entry.GetFullName() : company;
}

QStringList CallWaitingCodes() {
    QStringList codes = {QStringLiteral("*70,"), QStringLiteral("70#,"), QStringLiteral("1170,")};
    // Code point order, the same whatever the desktop's language.
    std::sort(codes.begin(), codes.end());
    return codes;
}

std::string DialString(char mode, const QString& waitingCode, std::optional<int> outsideLine,
                       const std::string& number) {
    std::string dial(1, mode);
    dial += waitingCode.toStdString();
    if (outsideLine)
        dial += std::to_string(*outsideLine);
    return dial + number;
}

QUrl TelUrl(const std::string& number) {
    QString digits;
    // Spaces, letters and a later plus are dropped, so "+1 (555) 010" becomes "+1(555)010".
    for (const char c : number) {
        if ((c >= '0' && c <= '9') || c == '*' || c == '#' || c == '-' || c == '.' || c == '(' ||
            c == ')')
            digits += QLatin1Char(c);
        else if (c == '+' && digits.isEmpty())
            digits += QLatin1Char(c);
    }
    if (!std::any_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
        return {};
    return QUrl(QStringLiteral("tel:") + digits);
}

CLineOptions StoredLineOptions() {
    CLineOptions options;
    CSettingsKey key;
    QString device;
    // A failure to open the key or read the value leaves devicePath empty, so the service takes
    // its default device.
    if (key.Open(CSettingsKey::CurrentUser, kOrvantaKey) == CSettingsKey::Success &&
        key.ReadString(kModemDeviceValue, device) == CSettingsKey::Success)
        options.devicePath = QFile::encodeName(device.trimmed());
    return options;
}

} // namespace dial
