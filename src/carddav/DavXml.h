#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <vector>

// The XML of WebDAV (RFC 4918), CardDAV (RFC 6352) and sync-collection (RFC 6578):
// the bodies the client sends and the multistatus replies it reads. Namespaces are
// matched by their URI, never by the prefix a server happens to choose.
namespace carddav {

inline constexpr char kDavNs[] = "DAV:";
inline constexpr char kCardDavNs[] = "urn:ietf:params:xml:ns:carddav";
inline constexpr char kCalendarServerNs[] = "http://calendarserver.org/ns/";

// How deep elements may nest in a reply: a multistatus needs six levels, and no
// server needs ten times that.
inline constexpr int kMaxXmlDepth = 64;

struct CPropName {
    const char* ns;
    const char* name;
};

// One <response> of a multistatus: its resource and the properties that came with a
// 2xx status. A property in a propstat of any other status (404 for one the server
// does not keep) is left empty.
struct CDavResponse {
    QUrl href;
    // The response's own status (a deleted card in a sync-collection reply, an href
    // that a multiget did not find); 0 when it has only propstats.
    int status = 0;
    QString etag;
    QString displayName;
    QString syncToken;
    QString ctag;
    QByteArray addressData;
    bool hasAddressData = false;
    bool collection = false;
    bool addressBook = false;
    std::vector<QUrl> currentUserPrincipal;
    std::vector<QUrl> addressBookHomeSet;
};

struct CMultistatus {
    std::vector<CDavResponse> responses;
    // sync-collection's new token.
    QString syncToken;
};

// Reads a multistatus reply to a request sent to requestUrl in one pass, handing each
// response to take as soon as it is read, hrefs resolved against requestUrl; a
// response naming several hrefs is handed on once for each, with its status alone.
// False, with the reason in error, when the body is not one or breaks off; take
// may have been called by then.
bool ReadMultistatus(const QByteArray& body, const QUrl& requestUrl,
                     const std::function<void(CDavResponse&&)>& take, QString& syncToken,
                     QString& error);

// The same, every response kept.
std::optional<CMultistatus> ParseMultistatus(const QByteArray& body, const QUrl& requestUrl,
                                             QString& error);

// Whether an error body (<DAV:error>) names the precondition ns:name.
bool NamesPrecondition(const QByteArray& body, const char* ns, const char* name);

// The number in "HTTP/1.1 404 Not Found"; 0 when there is none.
int StatusOfLine(const QString& line);

// Request bodies.
QByteArray PropfindBody(const std::vector<CPropName>& props);
QByteArray SyncCollectionBody(const QString& syncToken);
// hrefs as HrefText gives them for collection.
QByteArray MultigetBody(const QUrl& collection, const std::vector<QUrl>& hrefs);
QByteArray MkcolAddressBookBody(const QString& displayName);

} // namespace carddav
