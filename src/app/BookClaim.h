#pragma once

#include "app/BookHandover.h"
#include "store/BookLock.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// This run's claim on the book it has open: the lock that keeps a second writer out
// and the server a second start asks to show the window, or the command line to sync. A file
// command that moves the book to another file moves the claim with it, in two steps, so that a
// command that fails on the way keeps the old claim.
class CBookClaim {
public:
    // The claim on another file, taken but not yet in force.
    struct Pending {
        bool heldByOther = false;
        bool sameBook = false;
        QString book;
        CBookLock lock;
    };

    // lock: what the start took on the book in dataFile; show: brings the window up.
    CBookClaim(const QString& dataFile, CBookLock lock, std::function<void()> show);
    ~CBookClaim();

    // Locks dataFile for a move to it; heldByOther when another running copy has it.
    Pending Prepare(const QString& dataFile) const;
    // The book has moved: the pending claim replaces the old one.
    void Adopt(Pending pending);

    const CBookLock& Lock() const { return lock_; }

    // What a sync asked for from the command line does, for this book and the next.
    void SetSyncRequest(CHandoverServer::SyncRequest sync);
    // What vCard files handed over by another start do.
    void SetImportRequest(std::function<void(const QStringList& paths)> import);

private:
    void Serve();

    CBookLock lock_;
    std::function<void()> show_;
    CHandoverServer::SyncRequest sync_;
    std::function<void(const QStringList& paths)> import_;
    std::unique_ptr<CHandoverServer> server_;
    QString book_;
};
