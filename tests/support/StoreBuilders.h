#pragma once

#include "store/DataFileFormat.h"
#include "store/Entry.h"
#include "store/GroupList.h"
#include "store/GroupStore.h"

#include <QStringList>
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

// The store a load of these file bytes gives (each group in the reverse of file order).
inline CGroupStore LoadedStore(const std::string& bytes) {
    CGroupStore store;
    store.Reset(datafile::CountGroups(bytes));
    datafile::LoadDataFile(bytes, store);
    return store;
}

// The texts and the data values of name-list items, for compact comparisons.
inline QStringList Texts(const std::vector<CNameItem>& items) {
    QStringList texts;
    for (const CNameItem& item : items)
        texts << QString::fromStdString(item.text);
    return texts;
}

inline QList<int> Data(const std::vector<CNameItem>& items) {
    QList<int> data;
    for (const CNameItem& item : items)
        data << item.data;
    return data;
}

} // namespace orvtest
