#pragma once

#include "DavClient.h"
#include "RemoteBook.h"
#include "SyncMatch.h"
#include "SyncResult.h"
#include "SyncState.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <string>

namespace carddav {

// Syncs one group of the book with one address book, two ways: it reads what
// changed on the server (CRemoteBook, which CDavClient is over CardDAV) and in the
// book (by the entries' fingerprints), has Reconcile decide, and carries that out.
// Runs on a worker thread: it reads a copy of the group and hands back what to
// change in it, never touching the book.
//
// An entry changed on both sides is kept twice: the book's version goes to the
// server, the server's comes in as a second entry whose note starts with
// ConflictHeading (and goes to the server too, so that every device shows both).
// A card deleted on one side but changed on the other comes back. A failure stops
// the sync at once; the result then holds what was done until then, so the next
// sync carries on from there.
class CGroupSync {
public:
    CGroupSync(CRemoteBook& book, std::string groupName, CodePage page);

    // The time conflicts are marked with; now unless set.
    void SetClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    // What the sync is about to ask of the server, for the hook below.
    enum class Step { Fetch, Save, Delete };
    using Hook = std::function<void(Step, const QUrl&)>;
    // Called before each fetch of cards, save and delete, with the card's address
    // (the collection's for a fetch of several): for tests, to change or stop the
    // server at the worst moment.
    void SetBeforeStep(Hook hook) { beforeStep_ = std::move(hook); }

    // Syncs entries (a copy of the group made on the book's thread; the group must
    // not change until the result is applied to it) with the address book of record
    // (its collection; no cards and no token on the first sync). Pictures to send
    // are read from their files here; photos of cards that come in are made
    // showable and handed back in the changes, for ApplySyncChanges to save.
    CGroupSyncResult Run(const CGroupList& entries, const CSyncedGroup& record);

private:
    class CRun;

    CRemoteBook& book_;
    std::string groupName_;
    CodePage page_;
    std::function<QDateTime()> clock_;
    Hook beforeStep_;
};

} // namespace carddav
