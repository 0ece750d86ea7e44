#pragma once

#include "dial/DialSession.h"
#include "store/Entry.h"
#include "store/FieldLabels.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <string>
#include <vector>

// What the call dialog shows and dials, without the dialog.
namespace dial {

// One number the dialog offers: the field it comes from and its line in the list,
// "(" + the field's label + ") " + the number, as bytes of the book.
struct NumberItem {
    CEntry::Field field;
    std::string text;
};

// The entry's non-empty numbers in the order Home, Work, Mobile, Pager, Fax.
std::vector<NumberItem> NumberItems(const CEntry& entry, const CFieldLabels& labels);

// Whether the Call command has anything to call: a Home, Work, Mobile or Pager number
// (a Fax Number alone does not count).
bool HasCallableNumber(const CEntry& entry);

// The dialog's "Dial to" line: the Company Name, or the full name without one.
std::string CallName(const CEntry& entry);

// The codes that turn call waiting off, in the order the sorted list shows them.
QStringList CallWaitingCodes();

// The dial string: the mode ('T' tone, 'P' pulse), the call-waiting code, the
// outside-line number in decimal and the number as stored.
std::string DialString(char mode, const QString& waitingCode, std::optional<int> outsideLine,
                       const std::string& number);

// A tel: address for the desktop's phone application: the number's digits, a leading
// plus, '*', '#' and the visual separators, nothing of the modem's prefixes. Invalid
// when nothing of it is left.
QUrl TelUrl(const std::string& number);

// The line service's options from the preferences: "ModemDevice" names the serial
// device; empty or absent for the first ttyACM or ttyUSB device.
CLineOptions StoredLineOptions();
inline const QString kModemDeviceValue = QStringLiteral("ModemDevice");

} // namespace dial
