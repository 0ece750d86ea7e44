#pragma once

#include "SyncState.h"

#include <QString>
#include <QUrl>

// Which Orvanta group syncs with which address book, kept in the sync state file.
namespace carddav {

struct CTieOutcome {
    enum class Kind {
        Tied,
        // The group is tied to another address book: ask first, since the cards it
        // remembers belong to that one.
        AskRetie,
        Failed,
    };
    Kind kind = Kind::Failed;
    // The question for AskRetie, the reason for Failed.
    QString message;
};

// Ties group to collection in state: a group already tied to another address book
// starts over, its remembered cards and sync token cleared; tied to the same one, it
// keeps them.
void TieGroup(CSyncState& state, const QString& group, const QUrl& collection);

// The same in the state file at path. A group tied elsewhere is tied anew only with
// retie; without it the question to ask comes back and the file is not touched.
CTieOutcome TieGroupInFile(const QString& path, const QString& group, const QUrl& collection,
                           bool retie);

// Unties every group: the file then holds no group. False with the reason in error.
bool UntieAllInFile(const QString& path, QString& error);

// A group renamed keeps its tie under the new name (a tie the new name had, of a group
// gone, goes); a group deleted is tied to nothing. Without a state file there is
// nothing to do. False with the reason in error.
bool RenameTieInFile(const QString& path, const QString& from, const QString& to, QString& error);
bool UntieGroupInFile(const QString& path, const QString& group, QString& error);

// An entry of group was edited: the card it synced as (its fingerprint before) is
// recorded as the one to update with the entry now (after), RecordEdit in the state
// file at path. Without a file, a tie or such a card there is nothing to do. False
// with the reason in error.
bool RecordEditInFile(const QString& path, const QString& group, const QString& before,
                      const QString& after, QString& error);

// The book moved from one data file to another (Save As): its state file goes along,
// replacing whatever the other file's book had, which would otherwise pass for this
// book's and have its cards deleted. Without a state file, the other one goes.
bool CarrySyncState(const QString& fromDataFile, const QString& toDataFile, QString& error);
// A new book in the data file: no state file of the one it replaced stays.
bool ForgetSyncState(const QString& dataFile, QString& error);

} // namespace carddav
