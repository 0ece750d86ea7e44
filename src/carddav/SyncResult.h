#pragma once

#include "DavTypes.h"
#include "SyncMatch.h"
#include "SyncState.h"
#include "platform/SecretStore.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace carddav {

// What a sync did, for the user to hear of.
struct CSyncReport {
    int uploaded = 0;        // new cards on the server
    int updatedOnServer = 0; // cards the book's changes went into
    int deletedOnServer = 0;
    int downloaded = 0; // new entries from the server
    int updatedLocally = 0;
    int deletedLocally = 0;
    // Entries changed on both sides: the server's version kept as a second entry.
    int conflicts = 0;
    // Cards the server named outside the address book, ignored.
    COutsideHrefs outside;
    // Pictures that could not be read or kept, in words: the sync went on without them.
    QStringList pictures;
    // Why the sync stopped before its end; empty when it went through.
    QString error;
    ErrorKind errorKind = ErrorKind::None;

    bool Complete() const { return error.isEmpty(); }
};

struct CGroupSyncResult {
    // Always to be applied (ApplySyncChanges), also when the sync stopped: the new
    // record counts on them.
    CLocalChanges changes;
    // The group's record as the server now holds it, to be written to the state
    // file once the changes are applied and the book saved.
    CSyncedGroup record;
    CSyncReport report;
};

// One group of the book to sync: a copy of its entries, taken on the book's thread,
// and what the state file remembers of it.
struct CSyncJob {
    // As the user reads it, and as the store spells it.
    QString group;
    std::string storeName;
    CGroupList entries;
    CSyncedGroup record;
};

// Everything a sync needs, so that it can run on a worker thread without the book.
struct CSyncPlan {
    // Without its password: the sync reads that from the keyring under secretKey on
    // its own thread, where a keyring that waits for the user, or hangs, stalls no
    // window.
    CAccount account;
    QString secretKey;
    CodePage page = CodePage::Utf8;
    std::vector<CSyncJob> jobs;
    // Groups the state file ties that the book no longer has.
    QStringList missing;
};

// Reads the password of plan's account from secrets into it, on the sync's own
// thread. No password kept is not an error: a server may not ask for one, and one
// that does says so. When the keyring fails, the result that stops the sync, for its
// first group.
std::optional<CGroupSyncResult> TakePassword(CSyncPlan& plan, platform::SecretStore& secrets);

// Narrows plan to the group of that name (as the user reads it); false when the
// plan has no such group.
bool KeepOnlyGroup(CSyncPlan& plan, const QString& group);

// The report of a sync in words: per group what moved in each direction, the
// conflicts and what to make of them, and why a sync stopped. results holds one
// result per job that ran, in the plan's order; jobs after a stop did not run.
QString SyncSummary(const CSyncPlan& plan, const std::vector<CGroupSyncResult>& results);

// A group's sync stopped before its end, or never ran.
bool SyncStopped(const CSyncPlan& plan, const std::vector<CGroupSyncResult>& results);
// Some group kept an entry twice because it changed on both sides.
bool SyncHadConflicts(const std::vector<CGroupSyncResult>& results);

// The caption of the sync's messages.
inline const QString kSyncCaption = QStringLiteral("Sync Now");

} // namespace carddav
