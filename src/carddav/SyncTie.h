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

} // namespace carddav
