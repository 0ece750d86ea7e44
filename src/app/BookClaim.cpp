/*
 * Holds this run's lock on its book and the handover server built on that lock. Serve creates a
 * server only while the lock is held, and passes it the stored sync and import actions. A move of
 * the claim to another file takes two steps. Prepare only takes the new lock. Adopt swaps it in
 * unless the target is the same book or another copy holds it.
 */
#include "app/BookClaim.h"

#include <cstdio>

CBookClaim::CBookClaim(const QString& dataFile, CBookLock lock, std::function<void()> show)
    : lock_(std::move(lock)), show_(std::move(show)), book_(CBookLock::BookIdentity(dataFile)) {
    Serve();
}

CBookClaim::~CBookClaim() = default;

CBookClaim::Pending CBookClaim::Prepare(const QString& dataFile) const {
    Pending pending;
    pending.book = CBookLock::BookIdentity(dataFile);
    // A second lock of our own book would be refused by our own first one.
    if (pending.book == book_) {
        pending.sameBook = true;
        return pending;
    }
    pending.lock = CBookLock::Take(dataFile);
    pending.heldByOther = pending.lock.GetState() == CBookLock::State::HeldByOther;
    // An unavailable lock is still returned. Adopt takes it, and Serve then makes no server
    // because the lock is not held.
    if (pending.lock.GetState() == CBookLock::State::Unavailable) {
        std::fprintf(stderr, "Orvanta: cannot lock %s against a second start: %s\n",
                     qPrintable(dataFile), qPrintable(pending.lock.Error()));
    }
    return pending;
}

void CBookClaim::Adopt(Pending pending) {
    if (pending.sameBook || pending.heldByOther)
        return;
    // The old server goes first, then the new lock replaces the old one, and Serve builds a server
    // for the new lock's name.
    server_.reset();
    lock_ = std::move(pending.lock);
    book_ = std::move(pending.book);
    Serve();
}

void CBookClaim::SetSyncRequest(CHandoverServer::SyncRequest sync) {
    sync_ = std::move(sync);
    if (server_)
        server_->SetSyncRequest(sync_);
    server_->SetImportRequest(import_);
}

void CBookClaim::SetImportRequest(std::function<void(const QStringList& paths)> import) {
    import_ = std::move(import);
    // The action is stored first, so a server that Serve creates later also receives it.
    if (server_)
        server_->SetImportRequest(import_);
}

void CBookClaim::Serve() {
    if (!lock_.IsHeld())
        return;
    server_ = std::make_unique<CHandoverServer>(lock_.ServerName(), show_);
    server_->SetSyncRequest(sync_);
    server_->SetImportRequest(import_);
}
