/*
 * Implements the blocking CardDAV client. Every public call builds a CRequest and passes it to
 * Send, which checks each address, including every redirect target, before SendOnce puts the
 * request on the wire. SendOnce then waits in a local event loop, guarded by idle, deadline,
 * cancel and size limits. The CReply that comes back is either turned into a CDavError by Failure
 * or, for multistatus answers, parsed by Multistatus, which hands each response to a per-call take
 * lambda. Authenticate and SendOnce share authenticated_, so the password is given once per reply
 * and only to the account's origin.
 */
#include "DavClient.h"

#include "DavError.h"
#include "DavUrl.h"
#include "DavXml.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace carddav {

namespace {

// Send gives up when hop reaches this: hops 0 to 5 make six sends, so at most five redirects are
// followed, and the sixth redirect reply is returned as it is.
constexpr int kMaxRedirects = 5;
// How often the wait in SendOnce looks at cancelled_: the atomic flag raises no signal, so a
// Cancel from another thread ends a request within about this long.
constexpr std::chrono::milliseconds kCancelPoll{50};

// Built once on first use and returned by reference. The resource type tells whether a response is
// an address book, and BookOf copies the other three properties into CAddressBook.
const std::vector<CPropName>& BookProps() {
    static const std::vector<CPropName> props{{kDavNs, "resourcetype"},
                                              {kDavNs, "displayname"},
                                              {kDavNs, "sync-token"},
                                              {kCalendarServerNs, "getctag"}};
    return props;
}

// The port is shown only when the URL names one (port() is -1 otherwise), e.g. "example.org:8443"
// but plain "example.org"; used in error messages only.
QString HostOf(const QUrl& url) {
    const QString host = url.host();
    return url.port() > 0 ? QStringLiteral("%1:%2").arg(host).arg(url.port()) : host;
}

// Scheme, host and port: what a browser would call the same site.
QString OriginOf(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return QStringLiteral("%1://%2:%3")
        .arg(scheme, url.host().toLower())
        .arg(url.port(scheme == QLatin1String("https") ? 443 : 80));
}

// A CR, LF or NUL inside a header could end it early or start another one, so such bytes are never
// sent.
bool BytesFitHeader(const QByteArray& bytes) {
    return !bytes.contains('\r') && !bytes.contains('\n') && !bytes.contains('\0');
}

// Why a reply naming a card by that version tag is refused.
QString UnsafeTag(const QUrl& href) {
    return QStringLiteral("the version tag (ETag) of %1 holds a line break or NUL")
        .arg(href.toDisplayString(QUrl::RemoveUserInfo));
}

// Only these statuses are followed through their Location header; any other 3xx, such as 304, is
// taken as a plain answer.
bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The href goes through AsCollection, so a book's URL has the same form that the card calls give
// their collection.
CAddressBook BookOf(const CDavResponse& response) {
    return {AsCollection(response.href), response.displayName, response.syncToken, response.ctag};
}

// The response about the request's own resource, or the first when none is.
const CDavResponse* ResponseFor(const CMultistatus& multistatus, const QUrl& url) {
    for (const CDavResponse& response : multistatus.responses)
        if (SameResource(response.href, url))
            return &response;
    return multistatus.responses.empty() ? nullptr : &multistatus.responses.front();
}

} // namespace

// Brace-initialised in field order: method, url, body, content type, depth, extra headers. Extra
// headers are set after the fixed ones, and setRawHeader replaces a header of the same name.
struct CDavClient::CRequest {
    QByteArray method;
    QUrl url;
    QByteArray body;
    QByteArray contentType;
    // Empty: no Depth header.
    QByteArray depth;
    QList<std::pair<QByteArray, QByteArray>> headers;
};

// The status, reason and headers are read whatever the outcome, but the body only when Answered;
// problem and untrusted matter only for Refused, Unsafe and Network.
struct CDavClient::CReply {
    // Refused: the address rule said no before sending. Unsafe: a header had CR, LF or NUL.
    // Network: no HTTP status came. Timeout: idle too long. Deadline: the request took too long in
    // all. TooLarge: the reply passed kMaxReplyBytes.
    enum class Outcome {
        Answered,
        Refused,
        Unsafe,
        Network,
        Timeout,
        Deadline,
        Cancelled,
        TooLarge
    };
    Outcome outcome = Outcome::Answered;
    // Where the last request went, after any redirects.
    QUrl url;
    int status = 0;
    QString reason;
    QByteArray body;
    // Header names in lower case.
    QHash<QByteArray, QByteArray> headers;
    // The network's words for a failure, or why an address was refused.
    QString problem;
    // The failure was the server's certificate.
    bool untrusted = false;

    // A redirect that was not followed is Answered but not a success, so it still reaches Failure.
    bool Success() const { return outcome == Outcome::Answered && status >= 200 && status < 300; }
};

// origin_ reads account_ after the move; this works only because account_ is declared, and so
// built, before origin_.
CDavClient::CDavClient(CAccount account)
    : account_(std::move(account)), origin_(OriginOf(account_.server)),
      network_(std::make_unique<QNetworkAccessManager>()) {
    // Redirects are followed by hand, each checked against the address rule.
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // The manager is the context and is owned by this, so the lambda never outlives the client. It
    // runs inside SendOnce's event loop on the client's thread.
    QObject::connect(network_.get(), &QNetworkAccessManager::authenticationRequired, network_.get(),
                     [this](QNetworkReply* reply, QAuthenticator* authenticator) {
                         Authenticate(reply, authenticator);
                     });
}

CDavClient::~CDavClient() = default;

void CDavClient::Authenticate(QNetworkReply* reply, QAuthenticator* authenticator) {
    // Left unanswered, the request ends with 401: once for a wrong password, always
    // for a place the user never named, even one a redirect of the server led to.
    if (authenticated_.contains(reply) || OriginOf(reply->url()) != origin_)
        return;
    // SendOnce removes the entry once the request ends, so a second question for the same reply,
    // caused by a rejected password, is left unanswered.
    authenticated_.insert(reply);
    authenticator->setUser(account_.userName);
    authenticator->setPassword(account_.password);
}

CDavClient::CReply CDavClient::Send(const CRequest& request) {
    QUrl url = request.url;
    for (int hop = 0;; ++hop) {
        if (const std::optional<QString> refused = RefusedReason(url)) {
            CReply reply;
            reply.outcome = CReply::Outcome::Refused;
            reply.url = url;
            reply.problem = *refused;
            return reply;
        }
        CReply reply = SendOnce(request, url);
        if (reply.outcome != CReply::Outcome::Answered || !IsRedirect(reply.status) ||
            hop == kMaxRedirects)
            return reply;
        const QByteArray location = reply.headers.value("location");
        // A redirect without a Location is returned as it is, and Failure reports it.
        if (location.isEmpty())
            return reply;
        url = url.resolved(QUrl::fromEncoded(location));
    }
}

CDavClient::CReply CDavClient::SendOnce(const CRequest& request, const QUrl& url) {
    CReply result;
    result.url = url;
    // A cancel that comes before the request leaves means nothing is sent.
    if (cancelled_) {
        result.outcome = CReply::Outcome::Cancelled;
        return result;
    }
    // Checked before anything reaches the wire. The name goes into problem, and Failure puts it in
    // the message.
    for (const auto& [name, value] : request.headers) {
        if (!BytesFitHeader(name) || !BytesFitHeader(value)) {
            result.outcome = CReply::Outcome::Unsafe;
            result.problem = QString::fromLatin1(name);
            return result;
        }
    }
    QNetworkRequest wire(url);
    // A cached answer must never stand in for the server's present ETags and sync tokens.
    wire.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    wire.setRawHeader("User-Agent", "Orvanta");
    if (!request.contentType.isEmpty())
        wire.setRawHeader("Content-Type", request.contentType);
    if (!request.depth.isEmpty())
        wire.setRawHeader("Depth", request.depth);
    for (const auto& [name, value] : request.headers)
        wire.setRawHeader(name, value);

    // sendCustomRequest carries WebDAV verbs such as PROPFIND, REPORT and MKCOL, for which the
    // manager has no method of its own.
    QNetworkReply* reply = network_->sendCustomRequest(wire, request.method, request.body);
    QEventLoop loop;
    // idle restarts on every byte moved in either direction; deadline never restarts. Each abort
    // makes the reply emit finished, which quits the loop, and the flags record which guard fired.
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(timeout_);
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setInterval(deadline_);
    QTimer poll;
    poll.setInterval(kCancelPoll);
    bool timedOut = false;
    bool pastDeadline = false;
    bool tooLarge = false;
    bool stopped = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Every connection below dies with the loop, before the reply does.
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        pastDeadline = true;
        reply->abort();
    });
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancelled_) {
            stopped = true;
            reply->abort();
        }
    });
    // done counts the reply's bytes so far. The total is ignored because a server need not send
    // one; at 256 MiB plus one byte the reply is aborted.
    const auto progress = [&](qint64 done, qint64) {
        if (done > kMaxReplyBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        idle.start();
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, progress);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &loop,
                     [&](qint64, qint64) { idle.start(); });
    // The timers start only after every connection is made, so none can fire unheard.
    idle.start();
    deadline.start();
    poll.start();
    // A reply that has already finished has emitted finished before the loop ran, and exec would
    // then wait for a timer, so the wait is skipped.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    idle.stop();
    deadline.stop();
    poll.stop();
    // Once the reply is deleted its pointer may be reused by a later reply, which a stale entry
    // would deny the password.
    authenticated_.remove(reply);

    // Status 0 means no HTTP answer arrived.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.reason = QString::fromUtf8(
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    for (const auto& [name, value] : reply->rawHeaderPairs())
        result.headers.insert(name.toLower(), value);
    // A request that completed as the cancel came is reported as it ended: a card
    // that was saved must not be taken for one that was not.
    if (stopped)
        result.outcome = CReply::Outcome::Cancelled;
    else if (timedOut)
        result.outcome = CReply::Outcome::Timeout;
    else if (pastDeadline)
        result.outcome = CReply::Outcome::Deadline;
    else if (tooLarge)
        result.outcome = CReply::Outcome::TooLarge;
    else if (result.status == 0) {
        // Only when no guard fired and no status came: a 4xx or 5xx answer stays Answered,
        // whatever errorString says.
        result.outcome = CReply::Outcome::Network;
        result.problem = reply->errorString();
        // A failed certificate check is told apart so that Failure can name it in its own message.
        result.untrusted = reply->error() == QNetworkReply::SslHandshakeFailedError;
    } else {
        // The body is read only for an answer; an aborted or failed reply leaves it empty.
        result.body = reply->readAll();
    }
    // Finished and outside its signals: safe to delete now, and a worker thread may
    // have no event loop left to run a deleteLater.
    delete reply;
    return result;
}

// what is the action in words, e.g. "save a card", which becomes "Could not save a card on host…".
// Every message built here passes through WithoutSecret with the password, just as MakeError is
// given it.
CDavError CDavClient::Failure(const CReply& reply, const QString& what) const {
    const QString host = HostOf(reply.url);
    const auto make = [&](ErrorKind kind, const QString& detail = {}) {
        return MakeError(kind, reply.status, host, what, detail, account_.password);
    };
    switch (reply.outcome) {
    case CReply::Outcome::Refused:
        return make(ErrorKind::RefusedAddress, reply.problem);
    case CReply::Outcome::Unsafe:
        // Only a value the server gave (an ETag) can be one.
        return make(ErrorKind::BadResponse,
                    QStringLiteral("a value it gave for the %1 header holds a line break or "
                                   "NUL; it was not sent back")
                        .arg(reply.problem));
    case CReply::Outcome::Network:
        if (reply.untrusted) {
            CDavError error = make(ErrorKind::Network, reply.problem);
            error.message = WithoutSecret(
                QStringLiteral("Could not %1 on %2: the server's certificate is not trusted (%3).")
                    .arg(what, host, reply.problem),
                account_.password);
            return error;
        }
        return make(ErrorKind::Network, reply.problem);
    case CReply::Outcome::Timeout:
        // Rounded up to whole seconds: 30000 ms gives 30 and 1500 ms gives 2, so the message never
        // understates the wait.
        return make(ErrorKind::Timeout, QString::number((timeout_.count() + 999) / 1000));
    case CReply::Outcome::Deadline: {
        CDavError error = make(ErrorKind::Timeout);
        // Same rounding: 600000 ms gives 600 seconds, and 1000 ms gives the singular "1 second".
        const auto seconds = (deadline_.count() + 999) / 1000;
        error.message = WithoutSecret(
            QStringLiteral("Could not %1 on %2: the server did not finish its answer within %3 %4.")
                .arg(what, host)
                .arg(seconds)
                .arg(seconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds")),
            account_.password);
        return error;
    }
    case CReply::Outcome::Cancelled:
        return make(ErrorKind::Cancelled);
    case CReply::Outcome::TooLarge:
        return make(ErrorKind::BadResponse,
                    QStringLiteral("it is larger than %1 MiB").arg(kMaxReplyBytes / (1024 * 1024)));
    case CReply::Outcome::Answered:
        break;
    }
    // Read once but used only for 403 and 409, where the DAV:valid-sync-token precondition turns
    // the failure into InvalidSyncToken; the caller answers that with a full listing.
    const bool staleToken = NamesPrecondition(reply.body, kDavNs, "valid-sync-token");
    switch (reply.status) {
    case 401:
        // A 401 from another origin means Authenticate withheld the password there, so retyping it
        // would not help.
        if (OriginOf(reply.url) != origin_) {
            CDavError error = make(ErrorKind::Unauthorized);
            error.message = WithoutSecret(
                QStringLiteral("Could not %1 on %2: the server asks for the password there, but "
                               "it goes only to %3, the server of the account.")
                    .arg(what, host, HostOf(account_.server)),
                account_.password);
            return error;
        }
        return make(ErrorKind::Unauthorized);
    case 403:
        return make(staleToken ? ErrorKind::InvalidSyncToken : ErrorKind::Forbidden);
    case 404:
    case 410:
        return make(ErrorKind::NotFound);
    // A 409 without that precondition falls through to ServerError with the reason phrase.
    case 409:
        if (staleToken)
            return make(ErrorKind::InvalidSyncToken);
        break;
    case 412:
        return make(ErrorKind::PreconditionFailed);
    case 507:
        return make(ErrorKind::InsufficientStorage);
    default:
        break;
    }
    // A redirect status that gets this far is one that Send did not follow.
    if (IsRedirect(reply.status))
        return make(ErrorKind::ServerError, QStringLiteral("(too many redirects)"));
    return make(ErrorKind::ServerError, reply.reason);
}

// A 2xx answer other than 207, such as a 200 with a plain body, is refused. take sees responses as
// they are read, so after a parse failure it may already have seen some; callers keep what they
// collected only on success. syncToken is written only on success.
CDavError CDavClient::Multistatus(const CRequest& request, const QString& what,
                                  const std::function<void(CDavResponse&&)>& take,
                                  QString* syncToken) {
    const CReply reply = Send(request);
    if (!reply.Success())
        return Failure(reply, what);
    if (reply.status != 207)
        return BadReply(reply.url, what,
                        QStringLiteral("HTTP %1 instead of a multistatus").arg(reply.status),
                        reply.status);
    QString problem;
    QString token;
    if (!ReadMultistatus(reply.body, reply.url, take, token, problem))
        return BadReply(reply.url, what, problem);
    if (syncToken)
        *syncToken = token;
    return {};
}

CDavError CDavClient::Multistatus(const CRequest& request, const QString& what,
                                  CMultistatus& into) {
    // Cleared first, so that it holds only this request's responses.
    into = {};
    return Multistatus(
        request, what,
        [&into](CDavResponse&& response) { into.responses.push_back(std::move(response)); },
        &into.syncToken);
}

CDavError CDavClient::BadReply(const QUrl& url, const QString& what, const QString& detail,
                               int status) const {
    return MakeError(ErrorKind::BadResponse, status, HostOf(url), what, detail, account_.password);
}

CDavResult<std::vector<CAddressBook>> CDavClient::DiscoverAddressBooks() {
    const QString what = QStringLiteral("find the address books");
    CDavResult<std::vector<CAddressBook>> result;
    // Cleared at once, so a failed discovery leaves HomeSet empty.
    homes_.clear();
    const QUrl given = account_.server;
    if (const std::optional<QString> refused = RefusedReason(given)) {
        result.error = MakeError(ErrorKind::RefusedAddress, 0, HostOf(given), what, *refused,
                                 account_.password);
        return result;
    }
    std::vector<QUrl> candidates;
    const QString path = given.path();
    if (!path.isEmpty() && path != QLatin1String("/"))
        candidates.push_back(given);
    QUrl wellKnown = given.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    wellKnown.setPath(QStringLiteral("/.well-known/carddav"));
    candidates.push_back(wellKnown);
    QUrl root = wellKnown;
    root.setPath(QStringLiteral("/"));
    candidates.push_back(root);

    // A copy, so that one Depth 0 PROPFIND asks both for a book's own properties and for where to
    // look next.
    std::vector<CPropName> props = BookProps();
    props.push_back({kDavNs, "current-user-principal"});
    props.push_back({kCardDavNs, "addressbook-home-set"});
    std::vector<QUrl> homes;
    CDavError lastError;
    for (const QUrl& candidate : candidates) {
        CMultistatus found;
        const CDavError error = Multistatus(
            {"PROPFIND", candidate, PropfindBody(props), "application/xml; charset=utf-8", "0", {}},
            what, found);
        if (error.Failed()) {
            // Only a missing or unfit address is worth another try.
            if (error.kind != ErrorKind::NotFound && error.kind != ErrorKind::ServerError &&
                error.kind != ErrorKind::BadResponse && error.kind != ErrorKind::Forbidden)
                return {{}, error};
            // Keeps the first retryable error, which is reported only if no candidate leads to a
            // home set.
            if (!lastError.Failed())
                lastError = error;
            continue;
        }
        const CDavResponse* self = ResponseFor(found, candidate);
        if (!self)
            continue;
        // The candidate is itself an address book: it alone is returned, and homes_ stays empty.
        if (self->addressBook) {
            result.value.push_back(BookOf(*self));
            return result;
        }
        homes = self->addressBookHomeSet;
        // Only the first principal is followed. A failure there ends discovery without trying the
        // next candidate.
        if (homes.empty() && !self->currentUserPrincipal.empty()) {
            const QUrl principal = self->currentUserPrincipal.front();
            CMultistatus ofPrincipal;
            const CDavError failed =
                Multistatus({"PROPFIND",
                             principal,
                             PropfindBody({{kCardDavNs, "addressbook-home-set"}}),
                             "application/xml; charset=utf-8",
                             "0",
                             {}},
                            what, ofPrincipal);
            if (failed.Failed())
                return {{}, failed};
            if (const CDavResponse* entry = ResponseFor(ofPrincipal, principal))
                homes = entry->addressBookHomeSet;
        }
        // The first candidate that gives a home set wins; an empty one is overwritten by the next
        // candidate.
        if (!homes.empty())
            break;
    }
    if (homes.empty()) {
        if (lastError.Failed()) {
            result.error = lastError;
        } else {
            // No home set and no retryable error: every candidate answered but named none.
            result.error =
                MakeError(ErrorKind::NotFound, 0, HostOf(given), what, {}, account_.password);
            result.error.message =
                QStringLiteral("Could not %1 on %2: the server offers no CardDAV address "
                               "books to this user.")
                    .arg(what, HostOf(given));
        }
        return result;
    }
    homes_ = homes;
    return AddressBooksIn(homes);
}

// Depth 1 lists each home and its children; the home itself is normally not an address book and is
// skipped. known drops a book listed under two homes, keeping the first. A failing home ends the
// call, with earlier homes' books still in value.
CDavResult<std::vector<CAddressBook>> CDavClient::AddressBooksIn(const std::vector<QUrl>& homes) {
    const QString what = QStringLiteral("list the address books");
    CDavResult<std::vector<CAddressBook>> result;
    QSet<QString> known;
    for (const QUrl& home : homes) {
        CMultistatus listing;
        result.error = Multistatus({"PROPFIND",
                                    AsCollection(home),
                                    PropfindBody(BookProps()),
                                    "application/xml; charset=utf-8",
                                    "1",
                                    {}},
                                   what, listing);
        if (result.error.Failed())
            return result;
        for (const CDavResponse& response : listing.responses) {
            if (!response.addressBook)
                continue;
            const QString key = ResourceKey(response.href);
            if (!known.contains(key)) {
                known.insert(key);
                result.value.push_back(BookOf(response));
            }
        }
    }
    return result;
}

CDavResult<CAddressBook> CDavClient::ReadAddressBook(const QUrl& collection) {
    const QString what = QStringLiteral("read the address book");
    CDavResult<CAddressBook> result;
    const QUrl url = AsCollection(collection);
    CMultistatus found;
    result.error = Multistatus(
        {"PROPFIND", url, PropfindBody(BookProps()), "application/xml; charset=utf-8", "0", {}},
        what, found);
    if (result.error.Failed())
        return result;
    const CDavResponse* self = ResponseFor(found, url);
    if (!self || !self->addressBook) {
        result.error = MakeError(ErrorKind::BadResponse, 207, HostOf(url), what,
                                 QStringLiteral("%1 is not an address book")
                                     .arg(url.toDisplayString(QUrl::RemoveUserInfo)),
                                 account_.password);
        return result;
    }
    // The server's href is replaced by the requested address in collection form, so the caller
    // gets back the URL it used.
    result.value = BookOf(*self);
    result.value.url = url;
    return result;
}

CDavError CDavClient::CreateAddressBook(const QUrl& url, const QString& displayName) {
    const CReply reply = Send({"MKCOL",
                               AsCollection(url),
                               MkcolAddressBookBody(displayName),
                               "application/xml; charset=utf-8",
                               {},
                               {}});
    // Any 2xx status counts as created.
    if (!reply.Success())
        return Failure(reply, QStringLiteral("create the address book"));
    return {};
}

CDavResult<std::vector<CCardRef>> CDavClient::ListCards(const QUrl& collection,
                                                        COutsideHrefs* outside) {
    const QString what = QStringLiteral("list the cards");
    CDavResult<std::vector<CCardRef>> result;
    const QUrl url = AsCollection(collection);
    COutsideHrefs ignored;
    QString problem;
    const auto take = [&](CDavResponse&& response) {
        // The collection itself, sub-collections and responses with a non-2xx status are skipped;
        // a response with status 0 counts as found.
        if (response.collection || SameResource(response.href, url) ||
            !(response.status == 0 || (response.status >= 200 && response.status < 300)))
            return;
        // Out-of-collection hrefs reach outside only if the whole listing succeeds. A single
        // unsafe ETag fails the listing, and problem keeps the last one seen.
        if (!InCollection(url, response.href))
            ignored.Add(response.href);
        else if (!FitsHeader(response.etag))
            problem = UnsafeTag(response.href);
        else
            result.value.push_back({std::move(response.href), std::move(response.etag)});
    };
    result.error = Multistatus({"PROPFIND",
                                url,
                                PropfindBody({{kDavNs, "resourcetype"}, {kDavNs, "getetag"}}),
                                "application/xml; charset=utf-8",
                                "1",
                                {}},
                               what, take);
    if (!result.error.Failed() && !problem.isEmpty())
        result.error = BadReply(url, what, problem);
    if (result.error.Failed())
        result.value.clear();
    else if (outside)
        outside->Add(ignored);
    return result;
}

CDavResult<CCollectionChanges> CDavClient::ChangesSince(const QUrl& collection,
                                                        const QString& syncToken) {
    const QString what = QStringLiteral("read the changes");
    CDavResult<CCollectionChanges> result;
    const QUrl url = AsCollection(collection);
    CCollectionChanges& changes = result.value;
    QString problem;
    const auto take = [&](CDavResponse&& response) {
        // The collection's own response carries status 507 when the server cut the report short;
        // truncated then tells the caller that more changes remain.
        if (SameResource(response.href, url)) {
            changes.truncated = changes.truncated || response.status == 507;
            return;
        }
        // The outside check comes first, and the 404/410 check comes before the collection check,
        // so a removed sub-collection also counts as deleted.
        if (!InCollection(url, response.href))
            changes.outside.Add(response.href);
        else if (response.status == 404 || response.status == 410)
            changes.deleted.push_back(std::move(response.href));
        else if (response.collection)
            return;
        else if (!FitsHeader(response.etag))
            problem = UnsafeTag(response.href);
        else
            changes.changed.push_back({std::move(response.href), std::move(response.etag)});
    };
    // RFC 6578 asks for Depth 0; the depth of the changes is in the body.
    result.error = Multistatus(
        {"REPORT", url, SyncCollectionBody(syncToken), "application/xml; charset=utf-8", "0", {}},
        what, take, &changes.syncToken);
    if (!result.error.Failed() && !problem.isEmpty())
        result.error = BadReply(url, what, problem);
    // On failure the result is reset whole, including the sync token, so no partial list can be
    // mistaken for a complete one.
    if (result.error.Failed())
        changes = {};
    return result;
}

CDavResult<CFetchedCards> CDavClient::FetchCards(const QUrl& collection,
                                                 const std::vector<QUrl>& hrefs) {
    const QString what = QStringLiteral("fetch the cards");
    CDavResult<CFetchedCards> result;
    const QUrl url = AsCollection(collection);
    std::vector<QUrl> inside;
    for (const QUrl& href : hrefs) {
        if (InCollection(url, href))
            inside.push_back(href);
        else
            result.value.outside.Add(href);
    }
    // Example: 250 hrefs inside give batches starting at 0, 100 and 200, of sizes 100, 100 and 50.
    for (std::size_t first = 0; first < inside.size(); first += kMultigetBatch) {
        const std::vector<QUrl> batch(
            inside.begin() + qsizetype(first),
            inside.begin() + qsizetype(std::min(inside.size(), first + kMultigetBatch)));
        // What the batch asked for, and the answer each got: the first with a card.
        QHash<QString, std::size_t> asked;
        // QHash::insert replaces an existing value, so for an href repeated within a batch only
        // its last index is answered; the earlier one ends in missing.
        for (std::size_t n = 0; n < batch.size(); ++n)
            asked.insert(ResourceKey(batch[n]), n);
        std::vector<std::optional<CFetchedCard>> found(batch.size());
        QString problem;
        const auto take = [&](CDavResponse&& response) {
            const auto at = asked.constFind(ResourceKey(response.href));
            // Unasked hrefs, second answers and responses without address data (such as a 404) are
            // ignored, so an href with no card lands in missing.
            if (at == asked.constEnd() || found[*at] || !response.hasAddressData)
                return;
            if (!FitsHeader(response.etag))
                problem = UnsafeTag(response.href);
            else
                found[*at] = CFetchedCard{batch[*at], std::move(response.etag),
                                          std::move(response.addressData)};
        };
        result.error = Multistatus(
            {"REPORT", url, MultigetBody(url, batch), "application/xml; charset=utf-8", "1", {}},
            what, take);
        if (!result.error.Failed() && !problem.isEmpty())
            result.error = BadReply(url, what, problem);
        // A failing batch ends the call, with earlier batches' cards still in value.
        if (result.error.Failed())
            return result;
        for (std::size_t n = 0; n < batch.size(); ++n) {
            if (found[n])
                result.value.cards.push_back(std::move(*found[n]));
            else
                result.value.missing.push_back(batch[n]);
        }
    }
    return result;
}

CDavResult<QString> CDavClient::PutCard(const QUrl& href, const QByteArray& card,
                                        const QString& etag) {
    CDavResult<QString> result;
    CRequest request{"PUT", href, card, "text/vcard; charset=utf-8", {}, {}};
    // If-None-Match "*" makes the server refuse to overwrite an existing card, which comes back as
    // PreconditionFailed. An etag with CR or LF makes the request Unsafe and it is never sent.
    if (etag.isEmpty())
        request.headers.append(std::pair<QByteArray, QByteArray>("If-None-Match", "*"));
    else
        request.headers.append(std::pair<QByteArray, QByteArray>("If-Match", etag.toUtf8()));
    const CReply reply = Send(request);
    if (!reply.Success()) {
        result.error = Failure(reply, QStringLiteral("save a card"));
        return result;
    }
    const QByteArray newTag = reply.headers.value("etag");
    // A missing ETag header gives an empty value, which passes this check and becomes the empty
    // result meaning "fetch again".
    if (!BytesFitHeader(newTag)) {
        result.error =
            BadReply(reply.url, QStringLiteral("save a card"), UnsafeTag(href), reply.status);
        return result;
    }
    result.value = QString::fromUtf8(newTag);
    return result;
}

CDavError CDavClient::DeleteCard(const QUrl& href, const QString& etag) {
    CRequest request{"DELETE", href, {}, {}, {}, {}};
    // Without an etag the delete is unconditional.
    if (!etag.isEmpty())
        request.headers.append(std::pair<QByteArray, QByteArray>("If-Match", etag.toUtf8()));
    const CReply reply = Send(request);
    if (!reply.Success())
        return Failure(reply, QStringLiteral("delete a card"));
    return {};
}

} // namespace carddav
