/*
 * Decides which server addresses an account may use, and compares, resolves and builds hrefs.
 * RefusedReason screens an address before any request and relies on IsLoopbackHost for its http
 * exception. ResolveHref turns reply hrefs into absolute URLs; InCollection checks them against a
 * collection, and ResourceKey and SameResource compare them regardless of encoding, default port
 * or trailing slash. HrefText and CardUrlFor work the other way, producing text for request bodies
 * and the address of a new card, both building on AsCollection's trailing slash.
 */
#include "DavUrl.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace carddav {

namespace {

bool IsLoopbackIpv4(const QString& host) {
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        bool number = false;
        const int value = part.toInt(&number, 10);
        // The length check refuses padded parts such as "0127", which toInt would still read as
        // 127.
        if (!number || value < 0 || value > 255 || part.size() > 3)
            return false;
    }
    return parts.front().toInt() == 127;
}

} // namespace

bool IsLoopbackHost(const QString& host) {
    // QUrl gives IPv6 addresses in their shortest form, without brackets.
    const QString name = host.toLower();
    return name == QLatin1String("localhost") || name == QLatin1String("::1") ||
           IsLoopbackIpv4(name) ||
           (name.startsWith(QLatin1String("::ffff:")) && IsLoopbackIpv4(name.mid(7)));
}

std::optional<QString> RefusedReason(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("\"%1\" is not a server address.")
            .arg(url.toDisplayString(QUrl::RemoveUserInfo));
    // Credentials inside the address are refused even over https.
    if (!url.userInfo().isEmpty())
        return QStringLiteral("The server address must not hold a user name or password.");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return std::nullopt;
    if (scheme == QLatin1String("http")) {
        if (IsLoopbackHost(url.host()))
            return std::nullopt;
        return QStringLiteral("The server %1 is addressed with http://, which would send the "
                              "password unencrypted; use https://.")
            .arg(url.host());
    }
    // Any other scheme, an empty one included, is refused.
    return QStringLiteral("\"%1\" is not an https:// address.")
        .arg(url.toDisplayString(QUrl::RemoveUserInfo));
}

QUrl ResolveHref(const QUrl& requestUrl, const QString& href) {
    const QString trimmed = href.trimmed();
    if (trimmed.isEmpty())
        return {};
    // StrictMode makes an href with characters a URL may not hold invalid instead of encoding
    // them. resolved() keeps an absolute href as it is and gives a path-only one the request's
    // scheme, host and port.
    const QUrl relative(trimmed, QUrl::StrictMode);
    if (!relative.isValid())
        return {};
    return requestUrl.resolved(relative);
}

QString ResourceKey(const QUrl& url) {
    const QUrl normal =
        url.adjusted(QUrl::NormalizePathSegments | QUrl::StripTrailingSlash | QUrl::RemoveFragment);
    const QString scheme = normal.scheme().toLower();
    const int port = normal.port(scheme == QLatin1String("https") ? 443 : 80);
    // The path decoded, so that "%C3%A9", "%c3%a9" and "\u00e9" are one.
    return QStringLiteral("%1://%2:%3%4?%5")
        .arg(scheme, normal.host().toLower())
        .arg(port)
        .arg(normal.path(QUrl::FullyDecoded), normal.query(QUrl::FullyEncoded));
}

bool SameResource(const QUrl& a, const QUrl& b) {
    return ResourceKey(a) == ResourceKey(b);
}

QString HrefText(const QUrl& base, const QUrl& url) {
    // Only scheme, host and port decide, since ResourceKey ignores user info and the path, query
    // and fragment are removed. An href on the same server is therefore sent as its encoded path
    // alone.
    const QUrl origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    const QUrl baseOrigin =
        base.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (SameResource(origin, baseOrigin))
        return url.path(QUrl::FullyEncoded);
    return url.toString(QUrl::FullyEncoded | QUrl::RemoveUserInfo);
}

bool InCollection(const QUrl& collection, const QUrl& url) {
    if (!url.isValid() || !collection.isValid())
        return false;
    // Giving the collection a trailing slash first keeps a sibling such as /cards2/x from passing
    // as inside /cards.
    const QUrl base = AsCollection(collection).adjusted(QUrl::NormalizePathSegments);
    const QUrl normal = url.adjusted(QUrl::NormalizePathSegments);
    const QString scheme = normal.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    if (scheme != base.scheme().toLower() || normal.host().toLower() != base.host().toLower() ||
        normal.port(defaultPort) != base.port(defaultPort) || !normal.userInfo().isEmpty())
        return false;
    const QString prefix = base.path(QUrl::FullyDecoded);
    const QString path = normal.path(QUrl::FullyDecoded);
    // The collection's own address is not inside it.
    if (!path.startsWith(prefix) || path.size() == prefix.size())
        return false;
    // Bytes that a server may decode into a step of its path; only those the
    // collection's own address holds are allowed.
    const QString encoded = normal.path(QUrl::FullyEncoded).toLower();
    const QString baseEncoded = base.path(QUrl::FullyEncoded).toLower();
    // Counting rather than forbidding lets a collection whose own path holds e.g. "%2f" keep its
    // cards. Any extra occurrence in the card's path refuses it.
    for (const char* risky : {"%2f", "%5c", "%00", "\\"})
        if (encoded.count(QLatin1String(risky)) > baseEncoded.count(QLatin1String(risky)))
            return false;
    // This is checked on the decoded rest of the path, after the collection's prefix.
    const QStringList steps = path.mid(prefix.size()).split(QLatin1Char('/'));
    return std::none_of(steps.begin(), steps.end(), [](const QString& step) {
        return step == QLatin1String(".") || step == QLatin1String("..");
    });
}

bool FitsHeader(QStringView text) {
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0);
    });
}

// The path is read encoded and set back with TolerantMode, so its existing percent-escapes stay as
// they were.
QUrl AsCollection(const QUrl& url) {
    QUrl collection = url;
    const QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(QLatin1Char('/')))
        collection.setPath(path + QLatin1Char('/'), QUrl::TolerantMode);
    return collection;
}

QUrl CardUrlFor(const QUrl& collection, const QString& uid) {
    // A plain name starts with a letter or digit and has at most 100 characters, all letters,
    // digits, ".", "_" or "-".
    static const QRegularExpression kPlain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,99}$"));
    QString name = uid;
    // 9 is the length of "urn:uuid:". The prefix is removed only from the name; a hash below is of
    // the whole UID.
    if (name.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive))
        name = name.mid(9);
    if (!kPlain.match(name).hasMatch())
        name = QString::fromLatin1(
            QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha256).toHex().left(40));
    QUrl card = AsCollection(collection);
    card.setPath(card.path(QUrl::FullyEncoded) + name + QStringLiteral(".vcf"), QUrl::StrictMode);
    return card;
}

} // namespace carddav
