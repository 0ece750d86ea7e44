/*
 * Runs the book side of a CardDAV sync, in two steps around network work done elsewhere. BeginSync
 * checks the account and the sync state file and builds a plan, with one job for each tied group
 * the book still has. FinishSync takes the results in the order of the plan's jobs. It applies a
 * group's changes only if that group still holds the entries it had when the plan was made, then
 * saves the book, and only after that records the results in the state file. Groups are found by
 * their name as the user reads it, so a renamed group counts as missing.
 */
#include "app/BookCommands.h"
#include "carddav/DavUrl.h"
#include "carddav/SyncAccount.h"
#include "carddav/SyncState.h"
#include "store/TextCodec.h"

#include <QFileInfo>

// Sync Account and Sync Now: which address book a group syncs with, and what a sync
// does to the book.

namespace {

platform::MessageBox SyncMessage(const QString& text, platform::Icon icon) {
    return {text, carddav::kSyncCaption, icon, platform::Buttons::Ok};
}

// The group of that name as the user reads it; -1 when the book has none.
int FindGroup(const CGroupStore& store, const QString& name) {
    // Names are compared after conversion from the book's code page; if two groups share a name,
    // the first one wins.
    const TextCodec codec(store.GetCodePage());
    for (int group = 0; group < store.GetGroupCount(); ++group)
        if (codec.ToUi(store.GroupName(group)) == name)
            return group;
    return -1;
}

bool SameEntries(const CGroupList& a, const CGroupList& b) {
    if (a.GetCount() != b.GetCount())
        return false;
    // Positions count from 1, as EntryAt takes them, and entries are compared in order, so the
    // same entries in another order count as different.
    for (int position = 1; position <= a.GetCount(); ++position)
        if (!(*a.EntryAt(position) == *b.EntryAt(position)))
            return false;
    return true;
}

// Where the entry at position is after changes; 0 when they removed it.
int PositionAfter(int position, const carddav::CLocalChanges& changes) {
    // removed holds positions from before the changes. With 2 and 5 removed, position 7 becomes 5,
    // position 5 becomes 0 and position 1 stays 1; only removals move an entry here.
    int before = 0;
    for (const int removed : changes.removed) {
        if (removed == position)
            return 0;
        if (removed < position)
            ++before;
    }
    return position - before;
}

} // namespace

QString CBookCommands::CurrentGroupName() {
    const CGroupStore& store = Store();
    return TextCodec(store.GetCodePage()).ToUi(store.GroupName(store.CurrentGroup()));
}

QString CBookCommands::SyncStatePath() const {
    return carddav::SyncStatePath(book_.Path());
}

CCommandOutcome CBookCommands::BeginSync(carddav::CSyncPlan& plan) {
    CCommandOutcome outcome;
    const carddav::CAccountSettings account = carddav::LoadAccount();
    if (!account.IsSet()) {
        outcome.messages.push_back(SyncMessage(
            QStringLiteral("No CardDAV account is set up yet.\n\nUnder Options, Sync Account, "
                           "enter the server and your user name, and choose the address book "
                           "the current group syncs with."),
            platform::Icon::Information));
        return outcome;
    }
    QString error;
    // A state file that cannot be read stops the sync and shows its error.
    const std::optional<carddav::CSyncState> state = carddav::ReadSyncState(SyncStatePath(), error);
    if (!state) {
        outcome.messages.push_back(SyncMessage(error, platform::Icon::Warning));
        return outcome;
    }
    // Reset only after both checks have passed, so an early return leaves the caller's plan as it
    // was.
    plan = {};
    const CGroupStore& store = Store();
    plan.page = store.GetCodePage();
    for (const carddav::CSyncedGroup& tied : state->groups) {
        const int group = FindGroup(store, tied.group);
        if (group < 0) {
            plan.missing << tied.group;
            continue;
        }
        // The job carries the group's entries as they are now; FinishSync compares them with the
        // group to tell whether it changed in the meantime.
        plan.jobs.push_back({tied.group, store.GroupName(group), store.Group(group), tied});
    }
    if (plan.jobs.empty()) {
        QString text = QStringLiteral(
            "No group of this book syncs with an address book yet.\n\nChoose the group, then "
            "under Options, Sync Account, the address book it is to sync with.");
        // Tied groups the book no longer has are listed, since they are why no job is left.
        if (!plan.missing.isEmpty())
            text += QStringLiteral("\n\n") + carddav::SyncSummary(plan, {});
        outcome.messages.push_back(SyncMessage(text, platform::Icon::Information));
        return outcome;
    }
    plan.account = {account.server, account.userName, {}};
    plan.secretKey = carddav::SecretKeyFor(account);
    // done tells the caller that the plan is ready; every other return leaves it false and adds a
    // message that says why.
    outcome.done = true;
    return outcome;
}

CCommandOutcome CBookCommands::FinishSync(const carddav::CSyncPlan& plan,
                                          const std::vector<carddav::CGroupSyncResult>& results,
                                          bool quiet) {
    CCommandOutcome outcome =
        CCommandOutcome::Done(false, CCommandOutcome::None, CCommandOutcome::kKeepSelection);
    CGroupStore& store = Store();
    bool changed = false;
    // Marks the results whose group took its changes; only these are written to the state file
    // later.
    std::vector<bool> taken(results.size(), false);
    QStringList moved;
    QStringList unsaved;
    // Photos that came with cards go beside the book, as an import puts them.
    const QString pictures = QFileInfo(book_.Path()).absolutePath();
    // Results and jobs are paired by index, and whatever is beyond the shorter list is ignored
    // here.
    for (std::size_t i = 0; i < results.size() && i < plan.jobs.size(); ++i) {
        const carddav::CSyncJob& job = plan.jobs[i];
        const int group = FindGroup(store, job.group);
        // A group that is gone, or edited since BeginSync, takes nothing, so changes meant for its
        // old entries never land on different ones.
        if (group < 0 || !SameEntries(store.Group(group), job.entries)) {
            moved << job.group;
            continue;
        }
        taken[i] = true;
        const carddav::CLocalChanges& changes = results[i].changes;
        if (changes.Empty())
            continue;
        unsaved << carddav::ApplySyncChanges(store.Group(group), changes, job.storeName, pictures,
                                             store.GetCodePage());
        changed = true;
        if (group == store.CurrentGroup()) {
            outcome.refresh |= CCommandOutcome::NameList;
            // In the shown group, removals shift the selection, and a removed selection becomes 0.
            selected_ = PositionAfter(selected_, changes);
            outcome.select = selected_;
        }
    }

    QString summary = carddav::SyncSummary(plan, results);
    for (const QString& group : moved)
        summary += QStringLiteral("\n\n\"%1\" changed while it synced, so it takes nothing "
                                  "of this sync; the next one looks at it again.")
                       .arg(group);
    if (!unsaved.isEmpty())
        summary += QStringLiteral("\n\n") + unsaved.join(QLatin1Char('\n'));
    const bool failed = carddav::SyncStopped(plan, results);
    const bool conflicts = carddav::SyncHadConflicts(results);
    bool trouble =
        failed || conflicts || !plan.missing.isEmpty() || !moved.isEmpty() || !unsaved.isEmpty();
    // The state file must never get ahead of the data file: a record of entries the
    // file does not hold would delete their cards on the next sync.
    bool recorded = true;
    // The book is saved before the state file is touched; if the save fails, the state file keeps
    // its old record and the next sync meets the same changes again.
    if (changed) {
        const CSaveReport saved = book_.Save();
        if (!saved.ok) {
            outcome.messages.push_back(
                {saved.text, saved.caption, platform::Icon::Stop, platform::Buttons::Ok});
            outcome.changed = true; // saving in the background tries again
            recorded = false;
            summary += QStringLiteral("\n\nThe book could not be saved, so the sync was not "
                                      "recorded: the next sync looks at these changes again.");
            trouble = true;
        }
    }
    if (recorded) {
        QString error;
        // The state file is read again instead of reusing an older copy, so ties changed during
        // the sync are kept. A result is recorded only if its group took the changes and is still
        // tied to the same collection.
        std::optional<carddav::CSyncState> state = carddav::ReadSyncState(SyncStatePath(), error);
        if (state) {
            for (std::size_t i = 0; i < results.size(); ++i) {
                const carddav::CSyncedGroup& record = results[i].record;
                carddav::CSyncedGroup* tied = state->FindGroup(record.group);
                if (taken[i] && tied && carddav::SameResource(tied->collection, record.collection))
                    *tied = record;
            }
            if (!carddav::WriteSyncState(SyncStatePath(), *state, error))
                state.reset();
        }
        if (!state) {
            summary += QStringLiteral("\n\n") + error +
                       QStringLiteral("\nThe next sync looks at these changes again.");
            trouble = true;
            recorded = false;
        }
    }
    syncReport_ = summary;
    // The report counts as failed also when the book or the state file could not record the sync.
    syncFailed_ = failed || !recorded;
    // In quiet mode, only a stop, a conflict or an unrecorded sync shows a message; missing or
    // moved groups on their own stay in the report only.
    if (!quiet || failed || conflicts || !recorded)
        outcome.messages.push_back(
            SyncMessage(summary, trouble ? platform::Icon::Warning : platform::Icon::Information));
    return outcome;
}
