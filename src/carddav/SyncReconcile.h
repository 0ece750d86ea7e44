#pragma once

#include "DavTypes.h"
#include "RemoteBook.h"
#include "SyncMatch.h"
#include "SyncResult.h"
#include "SyncState.h"

#include <QDateTime>
#include <QString>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Where the sync of a group decides: what the book holds now, what the last sync
// recorded and what the server holds now go in; what to send, what to change in the
// book and what to record come out. No server, no files, no clock: the sync reads
// both sides, hands them here, and carries out what comes back.
namespace carddav {

// What a decision needs besides the two sides.
struct CSyncContext {
    std::string groupName;
    CodePage page = CodePage::Utf8;
    // What conflict copies are marked with.
    QDateTime now;
};

// The group as the sync was given it, with what tells its entries apart.
struct CLocalSide {
    std::vector<CEntry> entries;
    // Per entry (empty for the placeholder of an empty group).
    std::vector<QString> fingerprints;
    std::vector<QString> nameKeys;
    // Per entry, PictureMark of its picture as its file is now; empty when it could
    // not be read (or was not looked at): then taken as unchanged.
    std::vector<QString> pictures;
};
// The entries, their fingerprints and name keys; the pictures are the reader's.
CLocalSide LocalSideOf(const CGroupList& list, const CSyncContext& context);

// How a card the last sync recorded stands on the server now.
enum class CardOnServer { Unchanged, Changed, Deleted };

// The server's changes laid over the record.
struct CServerSide {
    // Per record card inside the collection, in the record's order.
    std::vector<CardOnServer> records;
    // Cards the record does not know.
    std::vector<CCardRef> fresh;
};
CServerSide ServerSideOf(const std::vector<CSyncedCard>& records, const CRemoteChanges& changes);

// The cards to read before deciding: those changed there, and those whose entry
// changed here (their names pair an edited entry; a save merges into them), and
// the new ones.
std::vector<QUrl> CardsToRead(const CLocalSide& local, const std::vector<CSyncedCard>& records,
                              const CServerSide& server);

// A write to make on the server.
struct CSyncWrite {
    enum class Kind { Update, Delete, Create } kind = Kind::Create;
    QUrl href;
    // The version written over or deleted (Update, Delete).
    QString etag;
    // The entry to send (Update, Create).
    CEntry entry;
    // The card on the server to merge into (Update).
    QByteArray serverCard;
    // The entry's picture goes over the card's photo (Update).
    bool sendPicture = false;
    // The entry's PictureMark when decided (Update).
    QString pictureMark = {};
    // The photo a card that came in carries on (Create of a conflict copy), whose
    // entry has no picture file yet.
    std::optional<vcard::CPhoto> photo = {};
};

// The decisions of one sync, and the record as they leave it.
struct CSyncDecisions {
    CLocalChanges changes;
    // Deletes first, so that a full server takes the rest more likely.
    std::vector<CSyncWrite> writes;
    // Of what was decided without a write: downloaded, updated and deleted locally,
    // conflicts.
    CSyncReport report;
    // The record's cards by ResourceKey.
    std::map<QString, CSyncedCard> cards;

    // The card at href is now the version etag, synced as fingerprint (uid when new).
    void Remember(const QUrl& href, const QString& etag, const QString& uid,
                  const QString& fingerprint);
    void Forget(const QUrl& href);
    // The card's picture and photo as synced now (CSyncedCard::picture, photo).
    void SetPictures(const QUrl& href, const QString& picture, const QString& photo);
    // The server's version of an entry changed on both sides, from the card text: in
    // the book as a second entry, and up to the server as a card of its own, its
    // photo with it.
    void AddConflictCopy(const CEntry& serverVersion, const QByteArray& text,
                         const CSyncContext& context);
    std::vector<CSyncedCard> Records() const;
};

// Decides everything that needs no write, and which writes to make. records are the
// record's cards inside the collection; cards those of CardsToRead the server still
// had.
CSyncDecisions Reconcile(const CSyncContext& context, const CLocalSide& local,
                         const std::vector<CSyncedCard>& records, const CServerSide& server,
                         const std::vector<CFetchedCard>& cards);

// A save refused because the card changed on the server since it was read; now is
// the card as it is now, nothing when it was deleted meanwhile. Decides into
// decisions and says what comes next: Retry the save (write now over the new
// version), CreateInstead (the book's version as a card of its own), or Done.
enum class RaceStep { Done, Retry, CreateInstead };
RaceStep DecideSaveRace(const CSyncContext& context, CSyncDecisions& decisions, CSyncWrite& write,
                        const std::optional<CFetchedCard>& now);
// A delete refused the same way: the change made there comes back.
void DecideDeleteRace(const CSyncContext& context, CSyncDecisions& decisions,
                      const CSyncWrite& write, const std::optional<CFetchedCard>& now);

} // namespace carddav
