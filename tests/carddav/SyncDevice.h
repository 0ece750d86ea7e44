#pragma once

#include "carddav/DavClient.h"
#include "carddav/GroupSync.h"
#include "carddav/SyncState.h"
#include "store/GroupList.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <string>

// A computer that syncs one group with an address book, as the program does it, for
// the tests of the sync against real servers and peers.
namespace orvtest {

// One computer's copy of the group and what its sync remembers.
struct CDevice {
    CGroupList list;
    carddav::CSyncedGroup record;
};

// Syncs the device as the program would, conflicts marked with the time now: the
// result applied to its group (photos that came saved beside statePath, those that
// could not be among the report's pictures), the record kept through the state file
// statePath.
carddav::CGroupSyncResult SyncDevice(const carddav::CAccount& account, CDevice& device,
                                     const std::string& groupName, const QString& statePath,
                                     const QDateTime& now,
                                     carddav::CGroupSync::Hook beforeStep = {});

// The first names of the entries, sorted, the group's placeholder left out.
QStringList FirstNames(const CGroupList& list);

// The position of the entry with that first name; 0 when there is none.
int PositionOf(const CGroupList& list, const std::string& first);

// Changes the entry with that first name in place, or fails the test.
void Edit(CGroupList& list, const std::string& first, const std::function<void(CEntry&)>& change);

// The same as the edit command does it: the change recorded in the device's record
// too, so that the sync knows the entry's card whatever changed.
void EditRecorded(CDevice& device, const std::string& groupName, const std::string& first,
                  const std::function<void(CEntry&)>& change);

// Removes the entry with that first name, or fails the test.
void Remove(CGroupList& list, const std::string& first);

// The report has these counts: uploaded, updatedOnServer, deletedOnServer,
// downloaded, updatedLocally, deletedLocally, conflicts.
bool Counts(const carddav::CSyncReport& report, std::initializer_list<int> expected);
QString Describe(const carddav::CSyncReport& report);

} // namespace orvtest

// uploaded, updatedOnServer, deletedOnServer, downloaded, updatedLocally,
// deletedLocally, conflicts
#define COMPARE_REPORT(report, ...)                                                                \
    QVERIFY2(orvtest::Counts(report, {__VA_ARGS__}), qPrintable(orvtest::Describe(report)))
