#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The addresses a CardDAV account may talk to, and hrefs as a server writes them.
namespace carddav {

// A host name or address that never leaves this computer: localhost, 127.0.0.0/8, ::1.
bool IsLoopbackHost(const QString& host);

// Why url must not be used, or nothing when it may: only https, or http to this
// computer, so that the password never crosses a network unencrypted; no user name
// or password inside the address itself.
std::optional<QString> RefusedReason(const QUrl& url);

// An href from a server's reply, resolved against the address the request went to.
// An empty or unparsable href gives an invalid URL.
QUrl ResolveHref(const QUrl& requestUrl, const QString& href);

// Whether two addresses name the same resource: percent-encoding, default ports and
// a collection's trailing slash do not count.
bool SameResource(const QUrl& a, const QUrl& b);
// A text equal for exactly the addresses SameResource takes for one: to look
// addresses up in a hash.
QString ResourceKey(const QUrl& url);

// The text a request body carries for url: its path when on the same server as
// base, otherwise the whole address; percent-encoded.
QString HrefText(const QUrl& base, const QUrl& url);

// Whether url names something inside collection: the same scheme, host and port, and
// a path below the collection's. A path that leads out of it on a server that
// decodes it (an encoded "/" or "\\", a "." or ".." step) is not inside.
bool InCollection(const QUrl& collection, const QUrl& url);

// Whether text may go into a request header as it is: no CR, LF or NUL, which would
// end the header or the request early and let the rest be read as more of them.
bool FitsHeader(QStringView text);

// url as a collection: its path ends with a slash.
QUrl AsCollection(const QUrl& url);

// Where a new card with that UID goes in collection: the UID and ".vcf" when it is a
// plain name (after any "urn:uuid:"), otherwise a hash of it. Servers differ in how
// they take an encoded slash or other odd characters in a name (Radicale splits
// the path at "%2F"), and a plain name means the same to all.
QUrl CardUrlFor(const QUrl& collection, const QString& uid);

} // namespace carddav
