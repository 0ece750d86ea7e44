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

namespace carddav {

namespace {

constexpr int kMaxRedirects = 5;
constexpr std::chrono::milliseconds kCancelPoll{50};

const std::vector<CPropName>& BookProps() {
    static const std::vector<CPropName> props{{kDavNs, "resourcetype"},
                                              {kDavNs, "displayname"},
                                              {kDavNs, "sync-token"},
                                              {kCalendarServerNs, "getctag"}};
    return props;
}

QString HostOf(const QUrl& url) {
    const QString host = url.host();
    return url.port() > 0 ? QStringLiteral("%1:%2").arg(host).arg(url.port()) : host;
}

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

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

struct CDavClient::CRequest {
    QByteArray method;
    QUrl url;
    QByteArray body;
    QByteArray contentType;
    // Empty: no Depth header.
    QByteArray depth;
    QList<std::pair<QByteArray, QByteArray>> headers;
};

struct CDavClient::CReply {
    enum class Outcome { Answered, Refused, Network, Timeout, Cancelled, TooLarge };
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

    bool Success() const { return outcome == Outcome::Answered && status >= 200 && status < 300; }
};

CDavClient::CDavClient(CAccount account)
    : account_(std::move(account)), network_(std::make_unique<QNetworkAccessManager>()) {
    trustedHosts_.insert(account_.server.host().toLower());
    // Redirects are followed by hand, each checked against the address rule.
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QObject::connect(network_.get(), &QNetworkAccessManager::authenticationRequired, network_.get(),
                     [this](QNetworkReply* reply, QAuthenticator* authenticator) {
                         Authenticate(reply, authenticator);
                     });
}

CDavClient::~CDavClient() = default;

void CDavClient::Authenticate(QNetworkReply* reply, QAuthenticator* authenticator) {
    // Left unanswered, the request ends with 401: once for a wrong password, always
    // for a host the user never named.
    if (authenticated_.contains(reply) || !trustedHosts_.contains(reply->url().host().toLower()))
        return;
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
        if (location.isEmpty())
            return reply;
        const QUrl next = url.resolved(QUrl::fromEncoded(location));
        // The password follows a redirect only where the rule lets any request go.
        if (!RefusedReason(next))
            trustedHosts_.insert(next.host().toLower());
        url = next;
    }
}

CDavClient::CReply CDavClient::SendOnce(const CRequest& request, const QUrl& url) {
    CReply result;
    result.url = url;
    if (cancelled_) {
        result.outcome = CReply::Outcome::Cancelled;
        return result;
    }
    QNetworkRequest wire(url);
    wire.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    wire.setRawHeader("User-Agent", "Orvanta");
    if (!request.contentType.isEmpty())
        wire.setRawHeader("Content-Type", request.contentType);
    if (!request.depth.isEmpty())
        wire.setRawHeader("Depth", request.depth);
    for (const auto& [name, value] : request.headers)
        wire.setRawHeader(name, value);

    QNetworkReply* reply = network_->sendCustomRequest(wire, request.method, request.body);
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(timeout_);
    QTimer poll;
    poll.setInterval(kCancelPoll);
    bool timedOut = false;
    bool tooLarge = false;
    bool stopped = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Every connection below dies with the loop, before the reply does.
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancelled_) {
            stopped = true;
            reply->abort();
        }
    });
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
    idle.start();
    poll.start();
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    idle.stop();
    poll.stop();
    authenticated_.remove(reply);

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
    else if (tooLarge)
        result.outcome = CReply::Outcome::TooLarge;
    else if (result.status == 0) {
        result.outcome = CReply::Outcome::Network;
        result.problem = reply->errorString();
        result.untrusted = reply->error() == QNetworkReply::SslHandshakeFailedError;
    } else {
        result.body = reply->readAll();
    }
    // Finished and outside its signals: safe to delete now, and a worker thread may
    // have no event loop left to run a deleteLater.
    delete reply;
    return result;
}

CDavError CDavClient::Failure(const CReply& reply, const QString& what) const {
    const QString host = HostOf(reply.url);
    const auto make = [&](ErrorKind kind, const QString& detail = {}) {
        return MakeError(kind, reply.status, host, what, detail, account_.password);
    };
    switch (reply.outcome) {
    case CReply::Outcome::Refused:
        return make(ErrorKind::RefusedAddress, reply.problem);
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
        return make(ErrorKind::Timeout, QString::number((timeout_.count() + 999) / 1000));
    case CReply::Outcome::Cancelled:
        return make(ErrorKind::Cancelled);
    case CReply::Outcome::TooLarge:
        return make(ErrorKind::BadResponse,
                    QStringLiteral("it is larger than %1 MiB").arg(kMaxReplyBytes / (1024 * 1024)));
    case CReply::Outcome::Answered:
        break;
    }
    const bool staleToken = NamesPrecondition(reply.body, kDavNs, "valid-sync-token");
    switch (reply.status) {
    case 401:
        return make(ErrorKind::Unauthorized);
    case 403:
        return make(staleToken ? ErrorKind::InvalidSyncToken : ErrorKind::Forbidden);
    case 404:
    case 410:
        return make(ErrorKind::NotFound);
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
    if (IsRedirect(reply.status))
        return make(ErrorKind::ServerError, QStringLiteral("(too many redirects)"));
    return make(ErrorKind::ServerError, reply.reason);
}

CDavError CDavClient::Multistatus(const CRequest& request, const QString& what,
                                  CMultistatus& into) {
    const CReply reply = Send(request);
    if (!reply.Success())
        return Failure(reply, what);
    if (reply.status != 207)
        return MakeError(ErrorKind::BadResponse, reply.status, HostOf(reply.url), what,
                         QStringLiteral("HTTP %1 instead of a multistatus").arg(reply.status),
                         account_.password);
    QString problem;
    std::optional<CMultistatus> parsed = ParseMultistatus(reply.body, reply.url, problem);
    if (!parsed)
        return MakeError(ErrorKind::BadResponse, reply.status, HostOf(reply.url), what, problem,
                         account_.password);
    into = std::move(*parsed);
    return {};
}

CDavResult<std::vector<CAddressBook>> CDavClient::DiscoverAddressBooks() {
    const QString what = QStringLiteral("find the address books");
    CDavResult<std::vector<CAddressBook>> result;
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
            if (!lastError.Failed())
                lastError = error;
            continue;
        }
        const CDavResponse* self = ResponseFor(found, candidate);
        if (!self)
            continue;
        if (self->addressBook) {
            result.value.push_back(BookOf(*self));
            return result;
        }
        homes = self->addressBookHomeSet;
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
        if (!homes.empty())
            break;
    }
    if (homes.empty()) {
        if (lastError.Failed()) {
            result.error = lastError;
        } else {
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

CDavResult<std::vector<CAddressBook>> CDavClient::AddressBooksIn(const std::vector<QUrl>& homes) {
    const QString what = QStringLiteral("list the address books");
    CDavResult<std::vector<CAddressBook>> result;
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
            const bool known = std::any_of(
                result.value.begin(), result.value.end(),
                [&](const CAddressBook& book) { return SameResource(book.url, response.href); });
            if (!known)
                result.value.push_back(BookOf(response));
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
    if (!reply.Success())
        return Failure(reply, QStringLiteral("create the address book"));
    return {};
}

CDavResult<std::vector<CCardRef>> CDavClient::ListCards(const QUrl& collection) {
    CDavResult<std::vector<CCardRef>> result;
    const QUrl url = AsCollection(collection);
    CMultistatus found;
    result.error = Multistatus({"PROPFIND",
                                url,
                                PropfindBody({{kDavNs, "resourcetype"}, {kDavNs, "getetag"}}),
                                "application/xml; charset=utf-8",
                                "1",
                                {}},
                               QStringLiteral("list the cards"), found);
    if (result.error.Failed())
        return result;
    for (const CDavResponse& response : found.responses)
        if (!response.collection && !SameResource(response.href, url) &&
            (response.status == 0 || (response.status >= 200 && response.status < 300)))
            result.value.push_back({response.href, response.etag});
    return result;
}

CDavResult<CCollectionChanges> CDavClient::ChangesSince(const QUrl& collection,
                                                        const QString& syncToken) {
    CDavResult<CCollectionChanges> result;
    const QUrl url = AsCollection(collection);
    CMultistatus found;
    // RFC 6578 asks for Depth 0; the depth of the changes is in the body.
    result.error = Multistatus(
        {"REPORT", url, SyncCollectionBody(syncToken), "application/xml; charset=utf-8", "0", {}},
        QStringLiteral("read the changes"), found);
    if (result.error.Failed())
        return result;
    CCollectionChanges& changes = result.value;
    changes.syncToken = found.syncToken;
    for (const CDavResponse& response : found.responses) {
        if (SameResource(response.href, url)) {
            changes.truncated = changes.truncated || response.status == 507;
            continue;
        }
        if (response.status == 404 || response.status == 410)
            changes.deleted.push_back(response.href);
        else if (!response.collection)
            changes.changed.push_back({response.href, response.etag});
    }
    return result;
}

CDavResult<CFetchedCards> CDavClient::FetchCards(const QUrl& collection,
                                                 const std::vector<QUrl>& hrefs) {
    CDavResult<CFetchedCards> result;
    const QUrl url = AsCollection(collection);
    for (std::size_t first = 0; first < hrefs.size(); first += kMultigetBatch) {
        const std::vector<QUrl> batch(
            hrefs.begin() + qsizetype(first),
            hrefs.begin() + qsizetype(std::min(hrefs.size(), first + kMultigetBatch)));
        CMultistatus found;
        result.error = Multistatus(
            {"REPORT", url, MultigetBody(url, batch), "application/xml; charset=utf-8", "1", {}},
            QStringLiteral("fetch the cards"), found);
        if (result.error.Failed())
            return result;
        for (const QUrl& href : batch) {
            const auto response =
                std::find_if(found.responses.begin(), found.responses.end(),
                             [&](const CDavResponse& r) { return SameResource(r.href, href); });
            if (response == found.responses.end() || !response->hasAddressData)
                result.value.missing.push_back(href);
            else
                result.value.cards.push_back({href, response->etag, response->addressData});
        }
    }
    return result;
}

CDavResult<QString> CDavClient::PutCard(const QUrl& href, const QByteArray& card,
                                        const QString& etag) {
    CDavResult<QString> result;
    CRequest request{"PUT", href, card, "text/vcard; charset=utf-8", {}, {}};
    if (etag.isEmpty())
        request.headers.append(std::pair<QByteArray, QByteArray>("If-None-Match", "*"));
    else
        request.headers.append(std::pair<QByteArray, QByteArray>("If-Match", etag.toUtf8()));
    const CReply reply = Send(request);
    if (!reply.Success()) {
        result.error = Failure(reply, QStringLiteral("save a card"));
        return result;
    }
    result.value = QString::fromUtf8(reply.headers.value("etag"));
    return result;
}

CDavError CDavClient::DeleteCard(const QUrl& href, const QString& etag) {
    CRequest request{"DELETE", href, {}, {}, {}, {}};
    if (!etag.isEmpty())
        request.headers.append(std::pair<QByteArray, QByteArray>("If-Match", etag.toUtf8()));
    const CReply reply = Send(request);
    if (!reply.Success())
        return Failure(reply, QStringLiteral("delete a card"));
    return {};
}

} // namespace carddav
