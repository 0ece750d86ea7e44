#include "SyncTie.h"

#include "DavUrl.h"

#include <QFileInfo>

namespace carddav {

void TieGroup(CSyncState& state, const QString& group, const QUrl& collection) {
    CSyncedGroup* tied = state.FindGroup(group);
    if (!tied) {
        state.groups.push_back({group, collection, {}, {}});
        return;
    }
    if (SameResource(tied->collection, collection))
        return;
    tied->collection = collection;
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

} // namespace carddav
