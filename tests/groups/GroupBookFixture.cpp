/*
 * Builds the shared group-book fixture. A contact book is pointed at a file in the temporary
 * directory and filled with five groups and eight entries, a changed City label and a password. It
 * is then saved and replaced by a fresh book read back from that file. Reopen repeats the same
 * load sequence. Snapshot reduces a store to sorted text for each group.
 */
#include "GroupBookFixture.h"

#include <algorithm>

namespace orvtest {

namespace {

// The fixture is no test of its own: a book it cannot write or read ends the run.
void Require(const CSaveReport& report) {
    if (!report.ok)
        qFatal("the group book could not be saved: %s", qPrintable(report.text));
}
void Require(const CLoadReport& report) {
    if (report.outcome != CLoadReport::Outcome::Ok)
        qFatal("the group book could not be loaded: %s", qPrintable(report.text));
}

void Add(CGroupStore& store, int group, const char* first, const char* company = "") {
    CEntry entry;
    entry.SetFirstName(first);
    entry.SetCompanyName(company);
    entry.SetGroupName(store.GroupName(group));
    entry.SetCity("Town of " + std::string(first));
    bool ok = false;
    // Entries are inserted at position 1, the front of the group.
    store.Group(group).InsertEntry(1, entry, ok);
}

} // namespace

GroupBook::GroupBook() {
    book = std::make_unique<CContactBook>();
    Require(book->UseFile(Path()));
    book->LoadFileTrailer();
    Require(book->LoadGroups());
    CGroupStore& store = book->Store();
    // Reset(5) leaves five groups. Only 2 to 4 are named here, so 0 and 1 keep the names the store
    // gives them.
    store.Reset(5);
    store.SetGroupName(2, "Friends");
    store.SetGroupName(3, "Club");
    store.SetGroupName(4, "Family");
    Add(store, 0, "Ada");
    Add(store, 1, "", "Acme");
    Add(store, 2, "Bob");
    Add(store, 2, "Cy");
    Add(store, 3, "Dee");
    Add(store, 4, "Eve");
    Add(store, 4, "Fay");
    Add(store, 4, "Gus");
    book->Labels().Set(CFieldLabels::City, "Town:");
    book->password = "Secret";
    Require(book->Save());
    // The book is replaced by one read from disk, so every test starts from what the file holds
    // rather than from memory.
    book = Reopen();
}

std::unique_ptr<CContactBook> GroupBook::Reopen() {
    auto again = std::make_unique<CContactBook>();
    Require(again->UseFile(Path()));
    again->LoadFileTrailer();
    Require(again->LoadGroups());
    return again;
}

QStringList Snapshot(const CGroupStore& store) {
    QStringList groups;
    for (int group = 0; group < store.GetGroupCount(); ++group) {
        QStringList names;
        for (const CEntry& entry : store.Group(group)) {
            // Each entry reads as first/company/city in group. With no first name the line starts
            // with a slash, as "/Acme/Town of  in Business" does.
            names << QString::fromStdString(entry.GetFirstName() + "/" + entry.GetCompanyName() +
                                            "/" + entry.GetCity() + " in " + entry.GetGroupName());
        }
        std::sort(names.begin(), names.end());
        groups << QString::fromStdString(store.GroupName(group)) + ": " + names.join(", ");
    }
    return groups;
}

} // namespace orvtest
