#pragma once

#include "DavTypes.h"
#include "RemoteBook.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QAuthenticator;

namespace carddav {

struct CMultistatus;
struct CDavResponse;

// A CardDAV client (RFC 6352, with RFC 6578's sync-collection) whose calls block
// until the server has answered, so that a sync reads as a plain sequence of steps
// on a worker thread. Each request waits in a local event loop: create, use and
// destroy the client on one thread; only Cancel may be called from another.
//
// Addresses are https only, or http to this computer; TLS certificates are
// verified as Qt does by default and a failed check is a network failure. Redirects
// are followed within the same rule. The password goes only to the account's own
// origin (scheme, host and port): a redirect elsewhere is followed without it. A
// reply names only cards inside the collection asked about; others are set aside,
// never requested. Every failure comes back as a CDavError whose message names the
// server and what failed.
class CDavClient final : public CRemoteBook {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};
    // How long one request may take in all, however steadily the server trickles.
    static constexpr std::chrono::milliseconds kDefaultDeadline{600000};
    // Hrefs a multiget asks for at once.
    static constexpr std::size_t kMultigetBatch = 100;
    // The largest reply read, so a broken server cannot fill the memory.
    static constexpr qint64 kMaxReplyBytes = 256 * 1024 * 1024;

    explicit CDavClient(CAccount account);
    ~CDavClient() override;
    CDavClient(const CDavClient&) = delete;
    CDavClient& operator=(const CDavClient&) = delete;

    // How long the server may stay silent, or not take what is sent, in one request.
    void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    // How long one request may take from its start to the last byte of its answer.
    void SetDeadline(std::chrono::milliseconds deadline) { deadline_ = deadline; }
    // From any thread: the request under way ends at once and later ones fail at once
    // with ErrorKind::Cancelled. A cancelled client stays so: the next sync makes a
    // new one.
    void Cancel() { cancelled_ = true; }
    bool IsCancelled() const { return cancelled_; }

    // The user's address books: the given address tried first, then the server's
    // /.well-known/carddav and root, following current-user-principal and
    // addressbook-home-set (RFC 6764, RFC 6352). An address that is an address book
    // itself gives just that one.
    CDavResult<std::vector<CAddressBook>> DiscoverAddressBooks();
    // Where the last discovery found the user's address books are kept: where a new
    // one goes, also when there is none yet. Empty when the address given was an
    // address book itself.
    const std::vector<QUrl>& HomeSet() const { return homes_; }
    // Display name, sync token and ctag of one address book.
    CDavResult<CAddressBook> ReadAddressBook(const QUrl& collection);
    // A new address book at url (extended MKCOL, RFC 5689).
    CDavError CreateAddressBook(const QUrl& url, const QString& displayName);

    // Every card in the collection with its ETag; cards the reply names outside it go
    // to outside when given.
    CDavResult<std::vector<CCardRef>> ListCards(const QUrl& collection,
                                                COutsideHrefs* outside = nullptr);
    // What changed since syncToken (empty: everything, with a first token).
    // ErrorKind::InvalidSyncToken when the server no longer accepts the token: list
    // the whole collection with ListCards then.
    CDavResult<CCollectionChanges> ChangesSince(const QUrl& collection, const QString& syncToken);
    // The cards at hrefs with their ETags and texts, asked for in batches; an answer
    // counts only for an href its batch asked for. Hrefs outside the collection are
    // not asked for.
    CDavResult<CFetchedCards> FetchCards(const QUrl& collection,
                                         const std::vector<QUrl>& hrefs) override;
    // What changed since syncToken through ChangesSince; a full listing by ETags when
    // the token is empty or forgotten, or the server offers no sync-collection.
    CDavResult<CRemoteChanges> ReadChanges(const QUrl& collection,
                                           const QString& syncToken) override;
    // CardUrlFor.
    QUrl NewCardUrl(const QUrl& collection, const QString& uid) const override;

    // Stores a card at href: only when nothing is there yet if etag is empty, only
    // over that version otherwise (ErrorKind::PreconditionFailed if the server's
    // is another). The new ETag, empty when the server sends none (it changed the
    // card as it stored it): fetch the card again then.
    CDavResult<QString> PutCard(const QUrl& href, const QByteArray& card,
                                const QString& etag) override;
    // Deletes the card at href, only that version when etag is given.
    CDavError DeleteCard(const QUrl& href, const QString& etag) override;

private:
    struct CReply;
    struct CRequest;

    CReply Send(const CRequest& request);
    CReply SendOnce(const CRequest& request, const QUrl& url);
    CDavError Failure(const CReply& reply, const QString& what) const;
    // Sends a request whose answer is a multistatus and reads it, each response
    // handed to take as it is read.
    CDavError Multistatus(const CRequest& request, const QString& what,
                          const std::function<void(CDavResponse&&)>& take,
                          QString* syncToken = nullptr);
    CDavError Multistatus(const CRequest& request, const QString& what, CMultistatus& into);
    CDavError BadReply(const QUrl& url, const QString& what, const QString& detail,
                       int status = 207) const;
    CDavResult<std::vector<CAddressBook>> AddressBooksIn(const std::vector<QUrl>& homes);
    void Authenticate(QNetworkReply* reply, QAuthenticator* authenticator);

    CAccount account_;
    // The only origin the password goes to: the account's address's.
    QString origin_;
    std::vector<QUrl> homes_;
    std::chrono::milliseconds timeout_ = kDefaultTimeout;
    std::chrono::milliseconds deadline_ = kDefaultDeadline;
    std::atomic<bool> cancelled_{false};
    std::unique_ptr<QNetworkAccessManager> network_;
    // Replies the password was already given to: a second question means it was wrong.
    QSet<QNetworkReply*> authenticated_;
};

} // namespace carddav
