#include "SyncReconcile.h"

#include "DavUrl.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace carddav {

namespace {

bool IsConflictCopy(const CEntry& entry, CodePage page) {
    return TextCodec(page)
        .ToUi(entry.Get(CEntry::Field::Note))
        .startsWith(QStringLiteral("Conflict from the server ("));
}

QString Fingerprint(const CEntry& entry, const CSyncContext& context) {
    return EntryFingerprint(entry, context.groupName, context.page);
}

std::optional<CEntry> EntryOf(const QByteArray& text, const CSyncContext& context) {
    return EntryOfCardText(text, context.groupName, context.page);
}

// A card's version comes into the book, in place of mine at position or (0) as a new
// entry; the card at href is already remembered. Its picture stays mine while the
// card's photo is the one last synced (not known: while mine has a picture); a new
// photo comes in to be saved beside the book, none there clears it.
void TakeIn(CSyncDecisions& decisions, CEntry theirs, const QByteArray& text, const QUrl& href,
            const QString& recordPhoto, int position = 0, const CEntry* mine = nullptr,
            const QString& mineMark = {}) {
    std::optional<vcard::CPhoto> photo = PhotoOfCardText(text);
    const QString digest = PhotoDigest(photo);
    CLocalChanges& changes = decisions.changes;
    const bool replaced = position > 0;
    const std::size_t index = replaced ? changes.replaced.size() : changes.added.size();
    QString picture;
    if (mine && (digest == recordPhoto ||
                 (recordPhoto.isEmpty() && !mine->Get(CEntry::Field::Picture).empty()))) {
        theirs.Set(CEntry::Field::Picture, mine->Get(CEntry::Field::Picture));
        picture = mineMark;
    } else {
        theirs.Set(CEntry::Field::Picture, {});
        if (photo)
            changes.photos.push_back({replaced, index, std::move(*photo)});
        else
            picture = PictureMark({}, {});
        // A photo to be saved: its mark is taken once it is in the book.
    }
    if (replaced)
        changes.replaced.emplace_back(position, std::move(theirs));
    else
        changes.added.push_back(std::move(theirs));
    decisions.SetPictures(href, picture, digest);
}

QString MarkAt(const CLocalSide& local, int position) {
    return position > 0 && std::size_t(position) <= local.pictures.size()
               ? local.pictures[std::size_t(position) - 1]
               : QString();
}

// Whether the entry at position has another picture (another file, or the file
// changed) than its card was synced with; not when either is not known.
bool NewPicture(const CLocalSide& local, const CSyncedCard& record, int position) {
    const QString mark = MarkAt(local, position);
    return !record.picture.isEmpty() && !mark.isEmpty() && mark != record.picture;
}

} // namespace

CLocalSide LocalSideOf(const CGroupList& list, const CSyncContext& context) {
    CLocalSide local;
    for (const CEntry& entry : list) {
        local.entries.push_back(entry);
        const bool placeholder = entry.IsPlaceholder();
        local.fingerprints.push_back(placeholder ? QString() : Fingerprint(entry, context));
        // A conflict copy pairs only by its contents: by name it would take the card
        // of the entry it is a copy of.
        local.nameKeys.push_back(placeholder || IsConflictCopy(entry, context.page)
                                     ? QString()
                                     : NameKey(entry, context.page));
    }
    return local;
}

CServerSide ServerSideOf(const std::vector<CSyncedCard>& records, const CRemoteChanges& changes) {
    CServerSide server;
    server.records.assign(records.size(), CardOnServer::Unchanged);
    QHash<QString, std::size_t> recordIndex;
    for (std::size_t r = 0; r < records.size(); ++r)
        recordIndex.insert(ResourceKey(records[r].href), r);
    QSet<QString> freshSeen;
    std::vector<bool> listed(records.size(), false);
    for (const CCardRef& ref : changes.changed) {
        const QString key = ResourceKey(ref.href);
        const auto at = recordIndex.constFind(key);
        if (at == recordIndex.constEnd()) {
            if (!freshSeen.contains(key)) {
                freshSeen.insert(key);
                server.fresh.push_back(ref);
            }
            continue;
        }
        const std::size_t r = at.value();
        listed[r] = true;
        // Its own ETag is what the last sync wrote or read.
        server.records[r] = ref.etag.isEmpty() || ref.etag != records[r].etag
                                ? CardOnServer::Changed
                                : CardOnServer::Unchanged;
    }
    for (const QUrl& href : changes.deleted)
        if (const auto at = recordIndex.constFind(ResourceKey(href));
            at != recordIndex.constEnd() && !listed[at.value()])
            server.records[at.value()] = CardOnServer::Deleted;
    if (changes.full)
        for (std::size_t r = 0; r < records.size(); ++r)
            if (!listed[r])
                server.records[r] = CardOnServer::Deleted;
    return server;
}

namespace {

std::vector<QString> PrintsOf(const std::vector<CSyncedCard>& records) {
    std::vector<QString> prints;
    for (const CSyncedCard& card : records)
        prints.push_back(card.fingerprint);
    return prints;
}

std::vector<QString> EditsOf(const std::vector<CSyncedCard>& records) {
    std::vector<QString> edits;
    for (const CSyncedCard& card : records)
        edits.push_back(card.editedTo);
    return edits;
}

// Pairs the entries with the records by contents and recorded edits alone.
CEntryMatch MatchByContents(const CLocalSide& local, const std::vector<CSyncedCard>& records) {
    return MatchEntries(local.fingerprints, local.nameKeys, PrintsOf(records),
                        std::vector<QString>(records.size()), EditsOf(records));
}

} // namespace

std::vector<QUrl> CardsToRead(const CLocalSide& local, const std::vector<CSyncedCard>& records,
                              const CServerSide& server) {
    const CEntryMatch match = MatchByContents(local, records);
    std::vector<QUrl> hrefs;
    for (std::size_t r = 0; r < records.size(); ++r)
        if (server.records[r] == CardOnServer::Changed ||
            (server.records[r] == CardOnServer::Unchanged &&
             (match.unchanged[r] == 0 || NewPicture(local, records[r], match.unchanged[r]))))
            hrefs.push_back(records[r].href);
    for (const CCardRef& ref : server.fresh)
        hrefs.push_back(ref.href);
    return hrefs;
}

void CSyncDecisions::Remember(const QUrl& href, const QString& etag, const QString& uid,
                              const QString& fingerprint) {
    CSyncedCard& card = cards[ResourceKey(href)];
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

void CSyncDecisions::Forget(const QUrl& href) {
    cards.erase(ResourceKey(href));
}

void CSyncDecisions::SetPictures(const QUrl& href, const QString& picture, const QString& photo) {
    if (const auto at = cards.find(ResourceKey(href)); at != cards.end()) {
        at->second.picture = picture;
        at->second.photo = photo;
    }
}

void CSyncDecisions::AddConflictCopy(const CEntry& serverVersion, const QByteArray& text,
                                     const CSyncContext& context) {
    const QDateTime when = context.now.isValid() ? context.now : QDateTime::currentDateTimeUtc();
    CEntry copy = ConflictCopy(serverVersion, when, context.page);
    copy.Set(CEntry::Field::Picture, {});
    std::optional<vcard::CPhoto> photo = PhotoOfCardText(text);
    if (photo)
        changes.photos.push_back({false, changes.added.size(), *photo});
    changes.added.push_back(copy);
    CSyncWrite write{CSyncWrite::Kind::Create, {}, {}, std::move(copy), {}};
    write.photo = std::move(photo);
    writes.push_back(std::move(write));
    ++report.conflicts;
}

std::vector<CSyncedCard> CSyncDecisions::Records() const {
    std::vector<CSyncedCard> records;
    records.reserve(cards.size());
    for (const auto& [key, card] : cards)
        records.push_back(card);
    return records;
}

CSyncDecisions Reconcile(const CSyncContext& context, const CLocalSide& local,
                         const std::vector<CSyncedCard>& records, const CServerSide& server,
                         const std::vector<CFetchedCard>& cards) {
    CSyncDecisions decisions;
    for (const CSyncedCard& card : records)
        decisions.cards[ResourceKey(card.href)] = card;
    std::vector<CardOnServer> side = server.records;
    side.resize(records.size(), CardOnServer::Unchanged);

    QHash<QString, const CFetchedCard*> cardIndex;
    for (const CFetchedCard& card : cards)
        cardIndex.insert(ResourceKey(card.href), &card);
    const auto cardAt = [&](const QUrl& href) { return cardIndex.value(ResourceKey(href)); };

    // Which entries are as last synced; the names of the cards that were read, to pair
    // the rest.
    const CEntryMatch first = MatchByContents(local, records);
    std::vector<QString> recordKeys(records.size());
    std::vector<std::optional<CEntry>> serverEntries(records.size());
    for (std::size_t r = 0; r < records.size(); ++r) {
        const CFetchedCard* card = cardAt(records[r].href);
        if (!card) {
            // Gone between the listing and the fetch.
            if (side[r] != CardOnServer::Unchanged || first.unchanged[r] == 0)
                side[r] = CardOnServer::Deleted;
            continue;
        }
        serverEntries[r] = EntryOf(card->text, context);
        if (serverEntries[r])
            recordKeys[r] = NameKey(*serverEntries[r], context.page);
    }
    const CEntryMatch match = MatchEntries(local.fingerprints, local.nameKeys, PrintsOf(records),
                                           recordKeys, EditsOf(records));

    CLocalChanges& changes = decisions.changes;
    CSyncReport& report = decisions.report;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const CSyncedCard& record = records[r];
        const CFetchedCard* card = cardAt(record.href);
        const std::optional<CEntry>& theirs = serverEntries[r];
        int unchangedAt = match.unchanged[r];
        int editedAt = match.edited[r];
        const CardOnServer state = side[r];
        if (card && !theirs) {
            // A card the reader makes nothing of: left alone on both sides, and never
            // deleted for it.
            continue;
        }
        // A new picture is an edit too.
        const auto pictureChanged = [&](int position) {
            return NewPicture(local, record, position);
        };
        if (unchangedAt != 0 && pictureChanged(unchangedAt)) {
            editedAt = unchangedAt;
            unchangedAt = 0;
        }
        if (unchangedAt != 0) {
            const CEntry& mine = local.entries[std::size_t(unchangedAt) - 1];
            // An edit undone since it was recorded.
            if (auto at = decisions.cards.find(ResourceKey(record.href));
                at != decisions.cards.end())
                at->second.editedTo.clear();
            if (state == CardOnServer::Changed && card) {
                decisions.Remember(record.href, card->etag, {}, Fingerprint(*theirs, context));
                TakeIn(decisions, *theirs, card->text, record.href, record.photo, unchangedAt,
                       &mine, MarkAt(local, unchangedAt));
                ++report.updatedLocally;
            } else if (state == CardOnServer::Deleted) {
                changes.removed.push_back(unchangedAt);
                decisions.Forget(record.href);
                ++report.deletedLocally;
            } else if (record.picture.isEmpty()) {
                // Not known yet: the picture as it is now counts as synced.
                decisions.SetPictures(record.href, MarkAt(local, unchangedAt), record.photo);
            }
            continue;
        }
        if (editedAt != 0) {
            const CEntry& ours = local.entries[std::size_t(editedAt) - 1];
            const QString ourMark = MarkAt(local, editedAt);
            if (state == CardOnServer::Deleted || !card) {
                // Deleted there, changed here: the change is not lost.
                decisions.Forget(record.href);
                decisions.writes.push_back({CSyncWrite::Kind::Create, {}, {}, ours, {}});
                continue;
            }
            const bool newPicture = pictureChanged(editedAt);
            if (state == CardOnServer::Changed) {
                const QString theirPrint = Fingerprint(*theirs, context);
                decisions.Remember(record.href, card->etag, {}, theirPrint);
                // The same change on both sides; a new photo there still comes in.
                if (theirPrint == local.fingerprints[std::size_t(editedAt) - 1] && !newPicture) {
                    const std::optional<vcard::CPhoto> photo = PhotoOfCardText(card->text);
                    const bool newPhoto = record.photo.isEmpty()
                                              ? photo && ours.Get(CEntry::Field::Picture).empty()
                                              : PhotoDigest(photo) != record.photo;
                    if (newPhoto)
                        TakeIn(decisions, *theirs, card->text, record.href, record.photo, editedAt,
                               &ours, ourMark);
                    else if (record.picture.isEmpty())
                        decisions.SetPictures(record.href, ourMark, record.photo);
                    continue;
                }
                decisions.AddConflictCopy(*theirs, card->text, context);
            }
            CSyncWrite update{CSyncWrite::Kind::Update, record.href, card->etag, ours, card->text};
            // Also a picture the card never had goes up with the edit.
            update.sendPicture =
                newPicture || (!ourMark.isEmpty() && !ours.Get(CEntry::Field::Picture).empty() &&
                               !PhotoOfCardText(card->text));
            update.pictureMark = ourMark;
            decisions.writes.push_back(std::move(update));
            continue;
        }
        // Not in the book any more.
        if (state == CardOnServer::Unchanged && card) {
            decisions.writes.push_back({CSyncWrite::Kind::Delete, record.href, card->etag, {}, {}});
        } else if (state == CardOnServer::Changed && card) {
            // Changed there after it was deleted here: it comes back.
            decisions.Remember(record.href, card->etag, {}, Fingerprint(*theirs, context));
            TakeIn(decisions, *theirs, card->text, record.href, record.photo);
            ++report.downloaded;
        } else {
            decisions.Forget(record.href);
        }
    }

    // Cards new to this group; one with the contents of a new entry ties with it.
    std::vector<int> unsent = match.fresh;
    for (const CCardRef& ref : server.fresh) {
        const CFetchedCard* card = cardAt(ref.href);
        const std::optional<CEntry> theirs = card ? EntryOf(card->text, context) : std::nullopt;
        if (!theirs)
            continue;
        const QString print = Fingerprint(*theirs, context);
        const auto twin = std::find_if(unsent.begin(), unsent.end(), [&](int position) {
            return local.fingerprints[std::size_t(position) - 1] == print;
        });
        decisions.Remember(card->href, card->etag, UidOfCardText(card->text), print);
        if (twin != unsent.end()) {
            decisions.SetPictures(card->href, MarkAt(local, *twin),
                                  PhotoDigest(PhotoOfCardText(card->text)));
            unsent.erase(twin);
        } else {
            TakeIn(decisions, *theirs, card->text, card->href, {});
            ++report.downloaded;
        }
    }
    for (const int position : unsent)
        decisions.writes.push_back(
            {CSyncWrite::Kind::Create, {}, {}, local.entries[std::size_t(position) - 1], {}});

    std::stable_sort(decisions.writes.begin(), decisions.writes.end(),
                     [](const CSyncWrite& a, const CSyncWrite& b) {
                         return (a.kind == CSyncWrite::Kind::Delete) >
                                (b.kind == CSyncWrite::Kind::Delete);
                     });
    return decisions;
}

RaceStep DecideSaveRace(const CSyncContext& context, CSyncDecisions& decisions, CSyncWrite& write,
                        const std::optional<CFetchedCard>& now) {
    if (!now) {
        // Deleted meanwhile: the book's version goes up as a card of its own.
        decisions.Forget(write.href);
        return RaceStep::CreateInstead;
    }
    const std::optional<CEntry> theirs = EntryOf(now->text, context);
    const QString ours = Fingerprint(write.entry, context);
    if (theirs) {
        const QString theirPrint = Fingerprint(*theirs, context);
        decisions.Remember(write.href, now->etag, {}, theirPrint);
        if (theirPrint == ours && !write.sendPicture)
            return RaceStep::Done;
        if (theirPrint != ours)
            decisions.AddConflictCopy(*theirs, now->text, context);
    }
    // Never over a version unseen: the save goes again over this one.
    write.etag = now->etag;
    write.serverCard = now->text;
    return RaceStep::Retry;
}

void DecideDeleteRace(const CSyncContext& context, CSyncDecisions& decisions,
                      const CSyncWrite& write, const std::optional<CFetchedCard>& now) {
    const std::optional<CEntry> theirs = now ? EntryOf(now->text, context) : std::nullopt;
    if (!theirs) {
        decisions.Forget(write.href);
        return;
    }
    // Changed on the server after the book deleted it: the change comes back.
    decisions.Remember(write.href, now->etag, {}, Fingerprint(*theirs, context));
    TakeIn(decisions, *theirs, now->text, write.href, {});
    ++decisions.report.downloaded;
}

} // namespace carddav
