#pragma once

#include "DavTypes.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <vector>

namespace carddav {

// What changed in an address book since the last sync.
struct CRemoteChanges {
    // With full, every card there is (no token yet, or the server forgot it or keeps
    // none); else only those changed since.
    std::vector<CCardRef> changed;
    std::vector<QUrl> deleted;
    bool full = false;
    // To give back next time; empty when the server keeps none.
    QString syncToken;
    COutsideHrefs outside;
};

// An address book on a server as the sync of a group reads and writes it: all a
// protocol has to offer for a sync to run over it. Each call blocks until the server
// has answered; a failure comes back as a CDavError whose message names the server
// and what failed.
class CRemoteBook {
public:
    virtual ~CRemoteBook() = default;

    // What changed since syncToken (empty: everything), however the protocol learns it.
    virtual CDavResult<CRemoteChanges> ReadChanges(const QUrl& collection,
                                                   const QString& syncToken) = 0;
    // The cards at hrefs with their ETags and texts; those gone are left out.
    virtual CDavResult<CFetchedCards> FetchCards(const QUrl& collection,
                                                 const std::vector<QUrl>& hrefs) = 0;
    // Stores a card: only where none is yet if etag is empty, only over that version
    // otherwise (ErrorKind::PreconditionFailed when the server holds another). The new
    // ETag; empty when the server changed the card as it stored it.
    virtual CDavResult<QString> PutCard(const QUrl& href, const QByteArray& card,
                                        const QString& etag) = 0;
    // Deletes the card, only that version when etag is given.
    virtual CDavError DeleteCard(const QUrl& href, const QString& etag) = 0;
    // Where a new card with that UID goes.
    virtual QUrl NewCardUrl(const QUrl& collection, const QString& uid) const = 0;
};

} // namespace carddav
