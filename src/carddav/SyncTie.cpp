/*
 * Keeps the ties between groups and address books in the sync state file. Each InFile function
 * reads the file with ReadSyncState, changes the state in memory and writes it back with
 * WriteSyncState. EditStateFile does this for renames, unties and edit records; it writes only
 * when the edit reports a change and does nothing when there is no file. CarrySyncState and
 * ForgetSyncState work on the state file paths derived from data files.
 */
#include "SyncTie.h"

#include "DavUrl.h"
#include "SyncMatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>

namespace carddav {

void TieGroup(CSyncState& state, const QString& group, const QUrl& collection) {
    CSyncedGroup* tied = state.FindGroup(group);
    if (!tied) {
        // A new tie starts with no token and no cards, so its first sync reads the whole address
        // book.
        state.groups.push_back({group, collection, {}, {}});
        return;
    }
    if (SameResource(tied->collection, collection))
        return;
    tied->collection = collection;
    // The token and cards describe the old address book, so keeping them would pair its cards with
    // the new one's.
    tied->syncToken.clear();
    tied->cards.clear();
}

CTieOutcome TieGroupInFile(const QString& path, const QString& group, const QUrl& collection,
                           bool retie) {
    CTieOutcome outcome;
    std::optional<CSyncState> state = ReadSyncState(path, outcome.message);
    if (!state)
        return outcome;
    const CSyncedGroup* tied = state->FindGroup(group);
    // Checked before TieGroup so that, without retie, the file is left exactly as it was.
    if (tied && !SameResource(tied->collection, collection) && !retie) {
        outcome.kind = CTieOutcome::Kind::AskRetie;
        outcome.message =
            QStringLiteral("The group \"%1\" syncs with the address book\n%2\n\n"
                           "Sync it with\n%3\ninstead? What it remembers of the first one "
                           "is forgotten; the next sync starts afresh.")
                .arg(group, tied->collection.toDisplayString(), collection.toDisplayString());
        return outcome;
    }
    TieGroup(*state, group, collection);
    // On failure WriteSyncState fills the message and kind stays Failed.
    if (!WriteSyncState(path, *state, outcome.message))
        return outcome;
    outcome.kind = CTieOutcome::Kind::Tied;
    outcome.message.clear();
    return outcome;
}

bool UntieAllInFile(const QString& path, QString& error) {
    // A damaged file is replaced too: what it held is to be forgotten anyway.
    if (!QFileInfo::exists(path))
        return true;
    return WriteSyncState(path, CSyncState{}, error);
}

namespace {

// Drops the tie of group; false when it had none.
bool RemoveTie(CSyncState& state, const QString& group) {
    auto& groups = state.groups;
    // remove_if drops every group of that name, not only the first.
    const auto kept = std::remove_if(groups.begin(), groups.end(),
                                     [&](const CSyncedGroup& tied) { return tied.group == group; });
    if (kept == groups.end())
        return false;
    groups.erase(kept, groups.end());
    return true;
}

// Changes the state in the file at path with edit, which says whether it changed
// anything; the file is written only then. Without a file there is nothing to change.
bool EditStateFile(const QString& path, QString& error,
                   const std::function<bool(CSyncState&)>& edit) {
    if (!QFileInfo::exists(path))
        return true;
    std::optional<CSyncState> state = ReadSyncState(path, error);
    if (!state)
        return false;
    // An edit that reports no change skips the write and counts as success.
    return !edit(*state) || WriteSyncState(path, *state, error);
}

} // namespace

bool RenameTieInFile(const QString& path, const QString& from, const QString& to, QString& error) {
    return EditStateFile(path, error, [&](CSyncState& state) {
        if (!state.FindGroup(from))
            return false;
        // The old tie of the new name goes first so names stay unique. from is then looked up
        // again because erasing can shift the vector's elements.
        RemoveTie(state, to);
        state.FindGroup(from)->group = to;
        return true;
    });
}

bool UntieGroupInFile(const QString& path, const QString& group, QString& error) {
    return EditStateFile(path, error, [&](CSyncState& state) { return RemoveTie(state, group); });
}

bool RecordEditInFile(const QString& path, const QString& group, const QString& before,
                      const QString& after, QString& error) {
    return EditStateFile(path, error, [&](CSyncState& state) {
        CSyncedGroup* tied = state.FindGroup(group);
        // No tie for the group means nothing changed, so nothing is written.
        return tied && RecordEdit(*tied, before, after);
    });
}

bool CarrySyncState(const QString& fromDataFile, const QString& toDataFile, QString& error) {
    const QString from = SyncStatePath(fromDataFile);
    const QString to = SyncStatePath(toDataFile);
    // Saving to the same file, or to a link to it, leaves one state file that already belongs to
    // the book.
    if (from == to)
        return true;
    // The book had no state, so state left at the target would pass for this book's; it is
    // removed.
    if (!QFileInfo::exists(from))
        return ForgetSyncState(toDataFile, error);
    const std::optional<CSyncState> state = ReadSyncState(from, error);
    // A source that cannot be read stops before the target is written.
    return state && WriteSyncState(to, *state, error);
}

bool ForgetSyncState(const QString& dataFile, QString& error) {
    const QString path = SyncStatePath(dataFile);
    QFile file(path);
    // A file already gone counts as removed.
    if (!file.exists() || file.remove())
        return true;
    error = QStringLiteral("The sync state file %1 could not be removed: %2")
                .arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
}

} // namespace carddav
