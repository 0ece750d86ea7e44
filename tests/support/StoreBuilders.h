#pragma once

#include "store/Entry.h"
#include "store/GroupList.h"

#include <QTest>

#include <string>

namespace orvtest {

// An entry known by its names, the rest empty.
inline CEntry Person(const std::string& first, const std::string& last = {},
                     const std::string& company = {}) {
    CEntry entry;
    entry.SetFirstName(first);
    entry.SetLastName(last);
    entry.SetCompanyName(company);
    return entry;
}

// Adds the entry at the end of the list.
inline void Append(CGroupList& list, CEntry entry) {
    bool ok = false;
    list.InsertEntry(list.GetCount() + 1, std::move(entry), ok);
    QVERIFY(ok);
}

} // namespace orvtest
