/*
 * Drives one device's sync and gives the sync tests small helpers for its group. SyncDevice builds
 * a DAV client and a group sync with a fixed clock and runs it on the device's list and record. It
 * applies the resulting changes to the list, then writes the new record to the state file and
 * reads it back, so the device carries the record as it comes out of a round trip through the
 * file. The other helpers find, change or remove entries by first name using 1-based positions,
 * and compare or print a report's seven counts.
 */
#include "SyncDevice.h"

#include "carddav/SyncMatch.h"

#include <QFileInfo>
#include <QTest>
#include <vector>

using namespace carddav;

namespace orvtest {

CGroupSyncResult SyncDevice(const CAccount& account, CDevice& device, const std::string& groupName,
                            const QString& statePath, const QDateTime& now,
                            CGroupSync::Hook beforeStep) {
    CDavClient client(account);
    CGroupSync sync(client, groupName, CodePage::Utf8);
    // A fixed clock makes the times that mark conflicts the same on every run.
    sync.SetClock([now] { return now; });
    sync.SetBeforeStep(std::move(beforeStep));
    CGroupSyncResult result = sync.Run(device.list, device.record);
    const QStringList unsaved = ApplySyncChanges(device.list, result.changes, groupName,
                                                 QFileInfo(statePath).absolutePath());
    // Each problem ApplySyncChanges returns, such as a photo that could not be saved, is added to
    // the report's pictures so the test can see it.
    for (const QString& problem : unsaved)
        result.report.pictures << problem;
    CSyncState state;
    state.groups.push_back(result.record);
    QString error;
    // device.record is assigned only when the file is written and read back holding exactly one
    // group; otherwise it is not assigned here.
    if (WriteSyncState(statePath, state, error)) {
        const std::optional<CSyncState> read = ReadSyncState(statePath, error);
        if (read && read->groups.size() == 1)
            device.record = read->groups.front();
    }
    return result;
}

QStringList FirstNames(const CGroupList& list) {
    QStringList names;
    for (const CEntry& entry : list)
        if (!entry.IsPlaceholder())
            names << QString::fromStdString(entry.GetFirstName());
    names.sort();
    return names;
}

int PositionOf(const CGroupList& list, const std::string& first) {
    // Positions count from 1, so 0 stays free to mean "not found". With duplicate first names, the
    // first match wins.
    int position = 0;
    for (const CEntry& entry : list) {
        ++position;
        if (entry.GetFirstName() == first)
            return position;
    }
    return 0;
}

void Edit(CGroupList& list, const std::string& first, const std::function<void(CEntry&)>& change) {
    const int position = PositionOf(list, first);
    QVERIFY(position > 0);
    // Edit works on a copy, then removes the old entry and inserts the changed one at the same
    // position, so the entry keeps its place in the list.
    CEntry entry = *list.EntryAt(position);
    change(entry);
    bool ok = false;
    list.RemoveEntry(position, ok);
    list.InsertEntry(position, std::move(entry), ok);
    QVERIFY(ok);
}

void EditRecorded(CDevice& device, const std::string& groupName, const std::string& first,
                  const std::function<void(CEntry&)>& change) {
    const int position = PositionOf(device.list, first);
    QVERIFY(position > 0);
    const CEntry before = *device.list.EntryAt(position);
    CEntry after = before;
    change(after);
    // The record maps the entry's fingerprint before the change to the one after it, so the next
    // sync can still pair the edited entry with its card; the test fails if RecordEdit refuses.
    QVERIFY(RecordEdit(device.record, EntryFingerprint(before, groupName, CodePage::Utf8),
                       EntryFingerprint(after, groupName, CodePage::Utf8)));
    Edit(device.list, first, [&](CEntry& entry) { entry = after; });
}

void Remove(CGroupList& list, const std::string& first) {
    const int position = PositionOf(list, first);
    QVERIFY(position > 0);
    bool ok = false;
    list.RemoveEntry(position, ok);
    QVERIFY(ok);
}

bool Counts(const CSyncReport& report, std::initializer_list<int> expected) {
    const std::vector<int> actual{report.uploaded,   report.updatedOnServer, report.deletedOnServer,
                                  report.downloaded, report.updatedLocally,  report.deletedLocally,
                                  report.conflicts};
    // The comparison also checks the length, so expected must give all seven counts, in this
    // order.
    return actual == std::vector<int>(expected);
}

QString Describe(const CSyncReport& report) {
    return QStringLiteral("up %1 upd %2 del %3 down %4 locupd %5 locdel %6 conflicts %7 error %8")
        .arg(report.uploaded)
        .arg(report.updatedOnServer)
        .arg(report.deletedOnServer)
        .arg(report.downloaded)
        .arg(report.updatedLocally)
        .arg(report.deletedLocally)
        .arg(report.conflicts)
        .arg(report.error);
}

} // namespace orvtest
