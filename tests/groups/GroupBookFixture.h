#pragma once

#include "FakePrompter.h"
#include "store/ContactBook.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace orvtest {

// A data file with groups 0 and 1 and three user groups between which the group
// commands have something to move, a changed label and a password, loaded into a book
// the way start-up loads it.
//   0 Personal: Ada        2 Friends: Bob, Cy      4 Family: Eve, Fay, Gus
//   1 Business: Acme       3 Club: Dee
struct GroupBook {
    QTemporaryDir dir;
    FakePrompter prompter;
    std::unique_ptr<CContactBook> book;

    GroupBook();
    QString Path() const { return dir.filePath(QStringLiteral("data.dat")); }
    CGroupStore& Store() { return book->Store(); }
    // A second book reading the file from disk, as a restart would.
    std::unique_ptr<CContactBook> Reopen();
};

// Every group as "name: sorted full names", so that the order of entries, which each
// load reverses, does not matter.
QStringList Snapshot(const CGroupStore& store);

} // namespace orvtest
