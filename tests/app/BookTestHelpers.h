#pragma once

#include "app/BookCommands.h"
#include "store/ContactBook.h"

#include <QStringList>

namespace orvtest {

// The texts of the messages a command would show, in order.
inline QStringList Texts(const CCommandOutcome& outcome) {
    QStringList texts;
    for (const platform::MessageBox& box : outcome.messages)
        texts << box.text;
    return texts;
}

// The first names of the first group of the book in a file, as a restart reads them,
// sorted; "unreadable" when it cannot be read.
inline QStringList FirstNamesInFile(const QString& path) {
    CContactBook again;
    if (!again.UseFile(path).ok || again.LoadGroups().IsFatal())
        return {"unreadable"};
    QStringList names;
    for (const CEntry& entry : again.Store().Group(0))
        names << QString::fromStdString(entry.GetFirstName());
    names.sort();
    return names;
}

} // namespace orvtest
