#include "GroupSync.h"

#include "DavUrl.h"

#include <QHash>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <map>
#include <optional>

namespace carddav {

namespace {

// Pages of changes asked for before a server that keeps saying "more" is given up on.
constexpr int kMaxChangePages = 1000;
// Saves of one card tried while others keep changing it.
constexpr int kMaxSaveTries = 3;

enum class ServerSide { Unchanged, Changed, Deleted };

bool IsConflictCopy(const CEntry& entry, CodePage page) {
    return TextCodec(page)
        .ToUi(entry.Get(CEntry::Field::Note))
        .startsWith(QStringLiteral("Conflict from the server ("));
}

} // namespace

class CGroupSync::CRun {
public:
    CRun(CGroupSync& sync, const CGroupList& list, const CSyncedGroup& record)
        : sync_(sync), old_(record) {
        result_.record = record;
        // A card recorded outside the collection (a server once named it so) is
        // neither written to nor deleted: the record forgets it.
        for (const CSyncedCard& card : record.cards) {
            if (!InCollection(record.collection, card.href)) {
                result_.report.outside.Add(card.href);
                continue;
            }
            records_.push_back(card);
            cards_[ResourceKey(card.href)] = card;
        }
        for (const CEntry& entry : list) {
            entries_.push_back(entry);
            const bool placeholder = entry.IsPlaceholder();
            fingerprints_.push_back(placeholder ? QString() : Fingerprint(entry));
            nameKeys_.push_back(placeholder || IsConflictCopy(entry, sync_.page_)
                                    ? QString()
                                    : NameKey(entry, sync_.page_));
        }
    }

    CGroupSyncResult Go();

private:
    // A write still to be made once every read is done.
    struct CWrite {
        enum class Kind { Update, Delete, Create } kind;
        QUrl href;
        QString etag;
        // The entry to send (Update, Create).
        CEntry entry;
        // The card on the server to merge into (Update).
        QByteArray serverCard;
    };

    QString Fingerprint(const CEntry& entry) const {
        return EntryFingerprint(entry, sync_.groupName_, sync_.page_);
    }
    std::optional<CEntry> EntryOf(const QByteArray& text) const {
        return EntryOfCardText(text, sync_.groupName_, sync_.page_);
    }
    void Before(Step step, const QUrl& href) const {
        if (sync_.beforeStep_)
            sync_.beforeStep_(step, href);
    }
    bool Stop(const CDavError& error) {
        result_.report.error = error.message;
        result_.report.errorKind = error.kind;
        return false;
    }
    void Remember(const QUrl& href, const QString& etag, const QString& uid,
                  const QString& fingerprint) {
        CSyncedCard& card = cards_[ResourceKey(href)];
        if (card.href.isEmpty())
            card.href = href;
        card.etag = etag;
        card.fingerprint = fingerprint;
        // The edit has reached the card.
        if (card.editedTo == fingerprint)
            card.editedTo.clear();
        if (!uid.isEmpty())
            card.uid = uid;
    }
    void Forget(const QUrl& href) { cards_.erase(ResourceKey(href)); }
    // The result with the record as the server holds it now.
    CGroupSyncResult Finish() {
        result_.record.cards.clear();
        for (auto& [key, card] : cards_)
            result_.record.cards.push_back(card);
        return std::move(result_);
    }
    void AddConflictCopy(const CEntry& serverVersion) {
        const QDateTime when = sync_.clock_ ? sync_.clock_() : QDateTime::currentDateTimeUtc();
        CEntry copy = ConflictCopy(serverVersion, when, sync_.page_);
        result_.changes.added.push_back(copy);
        writes_.push_back({CWrite::Kind::Create, {}, {}, std::move(copy), {}});
        ++result_.report.conflicts;
    }

    bool ReadChanges();
    bool ReadAllByEtag();
    // The card at href now; nothing when it is gone, or on a failure (then false).
    bool FetchOne(const QUrl& href, std::optional<CFetchedCard>& card);
    bool Write(CWrite write);
    bool Update(CWrite write);
    bool Delete(const CWrite& write);
    bool Create(const CWrite& write);
    // The card came back with no ETag: the server changed it as it stored it.
    bool EtagAfterSave(const QUrl& href, QString& etag);

    CGroupSync& sync_;
    const CSyncedGroup& old_;
    // The record's cards inside the collection.
    std::vector<CSyncedCard> records_;
    CGroupSyncResult result_;
    std::vector<CEntry> entries_;
    std::vector<QString> fingerprints_;
    std::vector<QString> nameKeys_;

    // What the server says changed; with full, a listing of every card.
    std::vector<CCardRef> changed_;
    std::vector<QUrl> deleted_;
    bool full_ = false;
    QString newToken_;

    std::vector<CWrite> writes_;
    // The record's cards by ResourceKey, kept up to date with each step.
    std::map<QString, CSyncedCard> cards_;
};

bool CGroupSync::CRun::ReadAllByEtag() {
    COutsideHrefs outside;
    CDavResult<std::vector<CCardRef>> listed = sync_.client_.ListCards(old_.collection, &outside);
    if (!listed.Ok())
        return Stop(listed.error);
    changed_ = std::move(listed.value);
    result_.report.outside.Add(outside);
    deleted_.clear();
    full_ = true;
    newToken_.clear();
    return true;
}

bool CGroupSync::CRun::ReadChanges() {
    QString token = old_.syncToken;
    full_ = token.isEmpty();
    for (int page = 0; page < kMaxChangePages; ++page) {
        CDavResult<CCollectionChanges> changes = sync_.client_.ChangesSince(old_.collection, token);
        if (!changes.Ok()) {
            const ErrorKind kind = changes.error.kind;
            if (kind == ErrorKind::InvalidSyncToken && !token.isEmpty()) {
                // The server forgot the last sync: start over from a full listing.
                changed_.clear();
                deleted_.clear();
                token.clear();
                full_ = true;
                continue;
            }
            // A server without sync-collection: compare ETags instead.
            if (kind == ErrorKind::Forbidden || kind == ErrorKind::ServerError ||
                kind == ErrorKind::BadResponse || kind == ErrorKind::InvalidSyncToken)
                return ReadAllByEtag();
            return Stop(changes.error);
        }
        result_.report.outside.Add(changes.value.outside);
        for (CCardRef& ref : changes.value.changed)
            changed_.push_back(std::move(ref));
        for (QUrl& href : changes.value.deleted)
            deleted_.push_back(std::move(href));
        token = changes.value.syncToken;
        if (!changes.value.truncated || token.isEmpty()) {
            newToken_ = token;
            return true;
        }
    }
    // A server that never finishes its list: compare ETags instead.
    return ReadAllByEtag();
}

bool CGroupSync::CRun::FetchOne(const QUrl& href, std::optional<CFetchedCard>& card) {
    Before(Step::Fetch, href);
    CDavResult<CFetchedCards> fetched = sync_.client_.FetchCards(old_.collection, {href});
    if (!fetched.Ok())
        return Stop(fetched.error);
    card.reset();
    if (!fetched.value.cards.empty())
        card = std::move(fetched.value.cards.front());
    return true;
}

bool CGroupSync::CRun::EtagAfterSave(const QUrl& href, QString& etag) {
    if (!etag.isEmpty())
        return true;
    std::optional<CFetchedCard> card;
    if (!FetchOne(href, card))
        return false;
    if (card)
        etag = card->etag;
    return true;
}

bool CGroupSync::CRun::Update(CWrite write) {
    for (int attempt = 0;; ++attempt) {
        Before(Step::Save, write.href);
        const QByteArray text =
            MergedCardText(write.serverCard, write.entry, sync_.groupName_, sync_.page_);
        CDavResult<QString> saved = sync_.client_.PutCard(write.href, text, write.etag);
        if (saved.Ok()) {
            if (!EtagAfterSave(write.href, saved.value))
                return false;
            Remember(write.href, saved.value, {}, Fingerprint(write.entry));
            ++result_.report.updatedOnServer;
            return true;
        }
        if (saved.error.kind != ErrorKind::PreconditionFailed || attempt + 1 == kMaxSaveTries)
            return Stop(saved.error);
        // Changed on the server since it was read: look at it again, never overwrite
        // it unseen.
        std::optional<CFetchedCard> now;
        if (!FetchOne(write.href, now))
            return false;
        if (!now) {
            // Deleted meanwhile: the book's version goes up as a card of its own.
            Forget(write.href);
            return Create({CWrite::Kind::Create, {}, {}, write.entry, {}});
        }
        const std::optional<CEntry> theirs = EntryOf(now->text);
        const QString ours = Fingerprint(write.entry);
        if (theirs && Fingerprint(*theirs) == ours) {
            Remember(write.href, now->etag, {}, ours);
            return true;
        }
        if (theirs) {
            Remember(write.href, now->etag, {}, Fingerprint(*theirs));
            AddConflictCopy(*theirs);
        }
        write.etag = now->etag;
        write.serverCard = now->text;
    }
}

bool CGroupSync::CRun::Delete(const CWrite& write) {
    Before(Step::Delete, write.href);
    const CDavError error = sync_.client_.DeleteCard(write.href, write.etag);
    if (!error.Failed() || error.kind == ErrorKind::NotFound) {
        Forget(write.href);
        ++result_.report.deletedOnServer;
        return true;
    }
    if (error.kind != ErrorKind::PreconditionFailed)
        return Stop(error);
    // Changed on the server after the book deleted it: the change comes back.
    std::optional<CFetchedCard> now;
    if (!FetchOne(write.href, now))
        return false;
    const std::optional<CEntry> theirs = now ? EntryOf(now->text) : std::nullopt;
    if (!theirs) {
        Forget(write.href);
        return true;
    }
    Remember(write.href, now->etag, {}, Fingerprint(*theirs));
    result_.changes.added.push_back(*theirs);
    ++result_.report.downloaded;
    return true;
}

bool CGroupSync::CRun::Create(const CWrite& write) {
    for (int attempt = 0;; ++attempt) {
        const QString uid =
            QStringLiteral("urn:uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QUrl href = CardUrlFor(old_.collection, uid);
        Before(Step::Save, href);
        CDavResult<QString> saved = sync_.client_.PutCard(
            href, NewCardText(write.entry, sync_.groupName_, sync_.page_, uid), {});
        if (saved.Ok()) {
            if (!EtagAfterSave(href, saved.value))
                return false;
            Remember(href, saved.value, uid, Fingerprint(write.entry));
            ++result_.report.uploaded;
            return true;
        }
        // Only a card already at that address refuses: another UID then.
        if (saved.error.kind != ErrorKind::PreconditionFailed || attempt + 1 == kMaxSaveTries)
            return Stop(saved.error);
    }
}

bool CGroupSync::CRun::Write(CWrite write) {
    if (!write.href.isEmpty() && !InCollection(old_.collection, write.href)) {
        result_.report.outside.Add(write.href);
        return true;
    }
    switch (write.kind) {
    case CWrite::Kind::Update:
        return Update(std::move(write));
    case CWrite::Kind::Delete:
        return Delete(write);
    case CWrite::Kind::Create:
        return Create(write);
    }
    return false;
}

CGroupSyncResult CGroupSync::CRun::Go() {
    if (!ReadChanges())
        return Finish();

    // Where each record stands on the server; cards it does not know yet.
    const std::vector<CSyncedCard>& records = records_;
    std::vector<ServerSide> server(records.size(), ServerSide::Unchanged);
    std::vector<CCardRef> fresh;
    QHash<QString, int> recordIndex;
    for (std::size_t r = 0; r < records.size(); ++r)
        recordIndex.insert(ResourceKey(records[r].href), int(r));
    const auto recordOf = [&](const QUrl& href) {
        return recordIndex.value(ResourceKey(href), -1);
    };
    QSet<QString> freshSeen;
    std::vector<bool> listed(records.size(), false);
    for (const CCardRef& ref : changed_) {
        const int r = recordOf(ref.href);
        if (r < 0) {
            if (!freshSeen.contains(ResourceKey(ref.href))) {
                freshSeen.insert(ResourceKey(ref.href));
                fresh.push_back(ref);
            }
            continue;
        }
        listed[std::size_t(r)] = true;
        // Its own ETag is what the last sync wrote or read.
        if (ref.etag.isEmpty() || ref.etag != records[std::size_t(r)].etag)
            server[std::size_t(r)] = ServerSide::Changed;
        else
            server[std::size_t(r)] = ServerSide::Unchanged;
    }
    for (const QUrl& href : deleted_)
        if (const int r = recordOf(href); r >= 0 && !listed[std::size_t(r)])
            server[std::size_t(r)] = ServerSide::Deleted;
    if (full_)
        for (std::size_t r = 0; r < records.size(); ++r)
            if (!listed[r])
                server[r] = ServerSide::Deleted;

    // Which entries are as last synced; the cards the rest need read.
    std::vector<QString> recordPrints;
    std::vector<QString> recordEdits;
    for (const CSyncedCard& card : records) {
        recordPrints.push_back(card.fingerprint);
        recordEdits.push_back(card.editedTo);
    }
    const CEntryMatch first = MatchEntries(fingerprints_, nameKeys_, recordPrints,
                                           std::vector<QString>(records.size()), recordEdits);
    std::vector<QUrl> toFetch;
    for (std::size_t r = 0; r < records.size(); ++r)
        if (server[r] == ServerSide::Changed ||
            (server[r] == ServerSide::Unchanged && first.unchanged[r] == 0))
            toFetch.push_back(records[r].href);
    for (const CCardRef& ref : fresh)
        toFetch.push_back(ref.href);
    std::vector<CFetchedCard> cards;
    if (!toFetch.empty()) {
        Before(Step::Fetch, old_.collection);
        CDavResult<CFetchedCards> fetched = sync_.client_.FetchCards(old_.collection, toFetch);
        if (!fetched.Ok()) {
            Stop(fetched.error);
            return Finish();
        }
        cards = std::move(fetched.value.cards);
    }
    QHash<QString, const CFetchedCard*> cardIndex;
    for (const CFetchedCard& card : cards)
        cardIndex.insert(ResourceKey(card.href), &card);
    const auto cardAt = [&](const QUrl& href) { return cardIndex.value(ResourceKey(href)); };
    std::vector<QString> recordKeys(records.size());
    std::vector<std::optional<CEntry>> serverEntries(records.size());
    for (std::size_t r = 0; r < records.size(); ++r) {
        const CFetchedCard* card = cardAt(records[r].href);
        if (!card) {
            // Gone between the listing and the fetch.
            if (server[r] != ServerSide::Unchanged || first.unchanged[r] == 0)
                server[r] = ServerSide::Deleted;
            continue;
        }
        serverEntries[r] = EntryOf(card->text);
        if (serverEntries[r])
            recordKeys[r] = NameKey(*serverEntries[r], sync_.page_);
    }
    const CEntryMatch match =
        MatchEntries(fingerprints_, nameKeys_, recordPrints, recordKeys, recordEdits);

    // Every decision that needs no write, taken now: the server holds these
    // versions whatever happens to the writes.
    CLocalChanges& changes = result_.changes;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const CSyncedCard& record = records[r];
        const CFetchedCard* card = cardAt(record.href);
        const std::optional<CEntry>& theirs = serverEntries[r];
        const int unchangedAt = match.unchanged[r];
        const int editedAt = match.edited[r];
        const ServerSide side = server[r];
        if (card && !theirs) {
            // A card the reader makes nothing of: left alone on both sides, and
            // never deleted for it.
            continue;
        }
        if (unchangedAt != 0) {
            // An edit undone since it was recorded.
            if (auto at = cards_.find(ResourceKey(record.href)); at != cards_.end())
                at->second.editedTo.clear();
            if (side == ServerSide::Changed && card) {
                changes.replaced.emplace_back(unchangedAt, *theirs);
                Remember(record.href, card->etag, {}, Fingerprint(*theirs));
                ++result_.report.updatedLocally;
            } else if (side == ServerSide::Deleted) {
                changes.removed.push_back(unchangedAt);
                Forget(record.href);
                ++result_.report.deletedLocally;
            }
            continue;
        }
        if (editedAt != 0) {
            const CEntry& ours = entries_[std::size_t(editedAt) - 1];
            if (side == ServerSide::Deleted || !card) {
                // Deleted there, changed here: the change is not lost.
                Forget(record.href);
                writes_.push_back({CWrite::Kind::Create, {}, {}, ours, {}});
                continue;
            }
            if (side == ServerSide::Changed) {
                const QString theirPrint = Fingerprint(*theirs);
                if (theirPrint == fingerprints_[std::size_t(editedAt) - 1]) {
                    // The same change on both sides.
                    Remember(record.href, card->etag, {}, theirPrint);
                    continue;
                }
                Remember(record.href, card->etag, {}, theirPrint);
                AddConflictCopy(*theirs);
            }
            writes_.push_back({CWrite::Kind::Update, record.href, card->etag, ours, card->text});
            continue;
        }
        // Not in the book any more.
        if (side == ServerSide::Unchanged && card) {
            writes_.push_back({CWrite::Kind::Delete, record.href, card->etag, {}, {}});
        } else if (side == ServerSide::Changed && card) {
            // Changed there after it was deleted here: it comes back.
            changes.added.push_back(*theirs);
            Remember(record.href, card->etag, {}, Fingerprint(*theirs));
            ++result_.report.downloaded;
        } else {
            Forget(record.href);
        }
    }

    // Cards new to this group; one with the contents of a new entry ties with it.
    std::vector<int> unsent = match.fresh;
    for (const CCardRef& ref : fresh) {
        const CFetchedCard* card = cardAt(ref.href);
        const std::optional<CEntry> theirs = card ? EntryOf(card->text) : std::nullopt;
        if (!theirs)
            continue;
        const QString print = Fingerprint(*theirs);
        const QString uid = UidOfCardText(card->text);
        const auto twin = std::find_if(unsent.begin(), unsent.end(), [&](int position) {
            return fingerprints_[std::size_t(position) - 1] == print;
        });
        if (twin != unsent.end()) {
            unsent.erase(twin);
        } else {
            changes.added.push_back(*theirs);
            ++result_.report.downloaded;
        }
        Remember(card->href, card->etag, uid, print);
    }
    for (const int position : unsent)
        writes_.push_back({CWrite::Kind::Create, {}, {}, entries_[std::size_t(position) - 1], {}});

    // Deletes first, so that a full server takes the rest more likely.
    std::stable_sort(writes_.begin(), writes_.end(), [](const CWrite& a, const CWrite& b) {
        return (a.kind == CWrite::Kind::Delete) > (b.kind == CWrite::Kind::Delete);
    });
    // A 412 may add a conflict copy to send: the list grows while it is worked off.
    for (std::size_t w = 0; w < writes_.size(); ++w)
        if (!Write(writes_[w]))
            return Finish();

    // Only a sync that went through moves on to the new token: after a stop, the
    // next one is shown the same changes again, and the ETags recorded meanwhile
    // tell which are done.
    result_.record.syncToken = newToken_;
    return Finish();
}

CGroupSync::CGroupSync(CDavClient& client, std::string groupName, CodePage page)
    : client_(client), groupName_(std::move(groupName)), page_(page) {}

CGroupSyncResult CGroupSync::Run(const CGroupList& entries, const CSyncedGroup& record) {
    return CRun(*this, entries, record).Go();
}

} // namespace carddav
