#pragma once

#include "store/GroupStore.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace cli {

// One mailbox a mail client may complete to.
struct AddressMatch {
    QString address;
    QString name;
    QString group;
    bool operator==(const AddressMatch&) const = default;
};

// The entries with an e-mail address whose name, company or address contains text,
// without regard to case, in group order and then in the order of each group. The
// same mailbox kept in two groups is given once, with the first group.
std::vector<AddressMatch> QueryAddresses(const CGroupStore& store, const QString& text);

// What a mail client's query command reads: a first line for its status bar, then one
// "address<TAB>name<TAB>group" line per match.
QByteArray QueryAnswer(const std::vector<AddressMatch>& matches, const QString& text);

// A text made fit for one column of a line of TAB-separated columns: TABs and line
// breaks become blanks, so a value can never split a line or a column.
QString OneColumn(const QString& text);

} // namespace cli
