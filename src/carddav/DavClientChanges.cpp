#include "DavClient.h"
#include "DavUrl.h"

namespace carddav {

namespace {

// Pages of changes asked for before a server that keeps saying "more" is given up on.
constexpr int kMaxChangePages = 1000;

} // namespace

CDavResult<CRemoteChanges> CDavClient::ReadChanges(const QUrl& collection,
                                                   const QString& syncToken) {
    CDavResult<CRemoteChanges> result;
    CRemoteChanges& changes = result.value;
    // Every card with its ETag, for a server without sync-collection or one that never
    // finishes its list.
    const auto byEtag = [&] {
        const COutsideHrefs outside = changes.outside;
        changes = {};
        changes.outside = outside;
        CDavResult<std::vector<CCardRef>> listed = ListCards(collection, &changes.outside);
        if (!listed.Ok())
            result.error = listed.error;
        changes.changed = std::move(listed.value);
        changes.full = true;
        return result;
    };
    QString token = syncToken;
    changes.full = token.isEmpty();
    for (int page = 0; page < kMaxChangePages; ++page) {
        CDavResult<CCollectionChanges> read = ChangesSince(collection, token);
        if (!read.Ok()) {
            const ErrorKind kind = read.error.kind;
            if (kind == ErrorKind::InvalidSyncToken && !token.isEmpty()) {
                // The server forgot the last sync: start over from a full listing.
                const COutsideHrefs outside = changes.outside;
                changes = {};
                changes.outside = outside;
                changes.full = true;
                token.clear();
                continue;
            }
            if (kind == ErrorKind::Forbidden || kind == ErrorKind::ServerError ||
                kind == ErrorKind::BadResponse || kind == ErrorKind::InvalidSyncToken)
                return byEtag();
            result.error = read.error;
            return result;
        }
        changes.outside.Add(read.value.outside);
        for (CCardRef& ref : read.value.changed)
            changes.changed.push_back(std::move(ref));
        for (QUrl& href : read.value.deleted)
            changes.deleted.push_back(std::move(href));
        token = read.value.syncToken;
        if (!read.value.truncated || token.isEmpty()) {
            changes.syncToken = token;
            return result;
        }
    }
    return byEtag();
}

QUrl CDavClient::NewCardUrl(const QUrl& collection, const QString& uid) const {
    return CardUrlFor(collection, uid);
}

} // namespace carddav
