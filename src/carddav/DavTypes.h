#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <utility>
#include <vector>

// What the CardDAV client hands back: plain values, so that a sync on a worker
// thread can pass them on to the window's thread as they are.
namespace carddav {

// The account a client talks to. The password stays in memory: the client never
// writes it anywhere, nor puts it into a message.
struct CAccount {
    // The address the user gave: the server's root, its /.well-known/carddav, a
    // principal, or an address book itself.
    QUrl server;
    QString userName;
    QString password;
};

enum class ErrorKind {
    None,
    // Refused before any request: an address that would send the password unencrypted.
    RefusedAddress,
    Network,
    Timeout,
    Cancelled,
    Unauthorized,        // 401
    Forbidden,           // 403
    NotFound,            // 404, 410
    PreconditionFailed,  // 412: the card changed on the server meanwhile
    InsufficientStorage, // 507
    // The sync token is no longer good (403 or 409 with DAV:valid-sync-token): list
    // the whole collection instead.
    InvalidSyncToken,
    ServerError,
    BadResponse,
};

// A failure as the caller decides on it (kind) and as the user is told of it
// (message: names the server's host and what failed, never the password).
struct CDavError {
    ErrorKind kind = ErrorKind::None;
    // The HTTP status when the server answered, else 0.
    int status = 0;
    QString message;

    bool Failed() const { return kind != ErrorKind::None; }
};

template <typename T> struct CDavResult {
    T value{};
    CDavError error;

    bool Ok() const { return !error.Failed(); }
};

// One address book of the user's, as discovery lists it.
struct CAddressBook {
    QUrl url;
    QString displayName;
    // Empty when the server offers no sync-collection REPORT.
    QString syncToken;
    // The collection's "getctag": changes whenever a card does; empty when not offered.
    QString ctag;
};

// Addresses a server's reply named outside the collection it was about: never asked
// for, written to or deleted. The first few are kept to name them to the user, the
// rest only counted, so that a reply full of them costs nothing.
struct COutsideHrefs {
    static constexpr std::size_t kNamed = 5;
    std::vector<QUrl> named;
    int count = 0;

    void Add(const QUrl& url) {
        ++count;
        if (named.size() < kNamed)
            named.push_back(url);
    }
    void Add(const COutsideHrefs& other) {
        count += other.count;
        for (const QUrl& url : other.named)
            if (named.size() < kNamed)
                named.push_back(url);
    }
};

// A card in a collection: where it is and its current version.
struct CCardRef {
    QUrl href;
    QString etag;
};

// What changed in a collection since a sync token.
struct CCollectionChanges {
    std::vector<CCardRef> changed;
    std::vector<QUrl> deleted;
    QString syncToken;
    // The server sent only part of the changes: ask again with syncToken.
    bool truncated = false;
    COutsideHrefs outside;
};

struct CFetchedCard {
    QUrl href;
    QString etag;
    // The vCard text in UTF-8, as the server sent it; XML turns its line ends into LF.
    QByteArray text;
};

struct CFetchedCards {
    std::vector<CFetchedCard> cards;
    // Asked for but not on the server (deleted meanwhile).
    std::vector<QUrl> missing;
    // Asked for but outside the collection: not requested.
    COutsideHrefs outside;
};

} // namespace carddav
