#include "GroupSync.h"

#include "DavUrl.h"
#include "SyncReconcile.h"
#include "vcard/ShowablePhoto.h"
#include "vcard/VCardEntry.h"
#include "vcard/VCardWriter.h"

#include <QUuid>
#include <algorithm>
#include <optional>

namespace carddav {

namespace {

// Saves of one card tried while others keep changing it.
constexpr int kMaxSaveTries = 3;

// A UID kept in a note that a card's line can carry.
bool FitsUid(const QString& uid) {
    return !uid.isEmpty() && uid.size() <= 255 &&
           std::none_of(uid.begin(), uid.end(),
                        [](QChar ch) { return ch.unicode() < 0x20 || ch.unicode() == 0x7f; });
}

} // namespace

class CGroupSync::CRun {
public:
    CRun(CGroupSync& sync, const CGroupList& list, const CSyncedGroup& record) : sync_(sync) {
        context_.groupName = sync.groupName_;
        context_.page = sync.page_;
        context_.now = sync.clock_ ? sync.clock_() : QDateTime::currentDateTimeUtc();
        group_ = record;
        // A card recorded outside the collection (a server once named it so) is
        // neither written to nor deleted: the record forgets it.
        group_.cards.clear();
        for (const CSyncedCard& card : record.cards) {
            if (InCollection(record.collection, card.href))
                group_.cards.push_back(card);
            else
                outside_.Add(card.href);
        }
        local_ = LocalSideOf(list, context_);
        ReadPictures();
    }

    CGroupSyncResult Go();

private:
    void Before(Step step, const QUrl& href) const {
        if (sync_.beforeStep_)
            sync_.beforeStep_(step, href);
    }
    bool Stop(const CDavError& error) {
        stop_ = error;
        return false;
    }
    QString Fingerprint(const CEntry& entry) const {
        return EntryFingerprint(entry, context_.groupName, context_.page);
    }
    CGroupSyncResult Finish();
    QString PathOf(const CEntry& entry) const {
        return TextCodec(context_.page).ToUi(entry.Get(CEntry::Field::Picture));
    }
    QString NameOf(const CEntry& entry) const {
        const TextCodec codec(context_.page);
        const QString name = (codec.ToUi(entry.Get(CEntry::Field::FirstName)) + QLatin1Char(' ') +
                              codec.ToUi(entry.Get(CEntry::Field::LastName)))
                                 .trimmed();
        return name.isEmpty() ? codec.ToUi(entry.Get(CEntry::Field::CompanyName)) : name;
    }
    // The picture file of entry, when it can be read; else the report says so.
    std::optional<vcard::CPhoto> ReadPicture(const CEntry& entry) {
        const QString path = PathOf(entry);
        std::optional<vcard::CPhoto> photo = vcard::ReadPictureFile(path);
        if (!photo)
            pictures_ << QStringLiteral("The picture of %1, \"%2\", could not be read, so it "
                                        "was not synced; the rest was.")
                             .arg(NameOf(entry), path);
        return photo;
    }
    // What each entry's picture is now.
    void ReadPictures() {
        local_.pictures.assign(local_.entries.size(), QString());
        for (std::size_t e = 0; e < local_.entries.size(); ++e) {
            const CEntry& entry = local_.entries[e];
            if (entry.IsPlaceholder())
                continue;
            if (PathOf(entry).isEmpty())
                local_.pictures[e] = PictureMark({}, {});
            else if (const std::optional<vcard::CPhoto> photo = ReadPicture(entry))
                local_.pictures[e] = PictureMark(PathOf(entry), photo->bytes);
        }
    }
    // The photos that came, made ready to be kept beside the book; those that cannot
    // be are left out and named in the report.
    void ReadyPhotos(CLocalChanges& changes) {
        std::vector<CLocalChanges::CPhotoIn> ready;
        for (CLocalChanges::CPhotoIn& in : changes.photos) {
            const CEntry& entry =
                in.replaced ? changes.replaced[in.index].second : changes.added[in.index];
            const QString problem = vcard::ReadyPhoto(in.photo, NameOf(entry), vcard::MakeShowable);
            if (problem.isEmpty())
                ready.push_back(std::move(in));
            else
                pictures_ << problem;
        }
        changes.photos = std::move(ready);
    }
    // Stopped before deciding: the record stays as it was.
    CGroupSyncResult KeepRecord() {
        for (const CSyncedCard& card : group_.cards)
            decisions_.cards[ResourceKey(card.href)] = card;
        return Finish();
    }

    // The card at href now; nothing when it is gone, or on a failure (then false).
    bool FetchOne(const QUrl& href, std::optional<CFetchedCard>& card);
    bool Write(CSyncWrite write);
    bool Update(CSyncWrite write);
    bool Delete(const CSyncWrite& write);
    bool Create(const CSyncWrite& write);
    // The card came back with no ETag: the server changed it as it stored it.
    bool EtagAfterSave(const QUrl& href, QString& etag);

    CGroupSync& sync_;
    CSyncContext context_;
    // The record with only its cards inside the collection.
    CSyncedGroup group_;
    COutsideHrefs outside_;
    CLocalSide local_;
    CSyncDecisions decisions_;
    CDavError stop_;
    // Pictures that could not be read or kept.
    QStringList pictures_;
    QString newToken_;
    bool through_ = false;
};

CGroupSyncResult CGroupSync::CRun::Finish() {
    CGroupSyncResult result;
    result.changes = std::move(decisions_.changes);
    ReadyPhotos(result.changes);
    result.report = std::move(decisions_.report);
    result.report.pictures = pictures_;
    result.report.outside.Add(outside_);
    result.report.error = stop_.message;
    result.report.errorKind = stop_.kind;
    result.record = group_;
    result.record.cards = decisions_.Records();
    // Only a sync that went through moves on to the new token: after a stop, the next
    // one is shown the same changes again, and the ETags recorded meanwhile tell
    // which are done.
    if (through_)
        result.record.syncToken = newToken_;
    return result;
}

bool CGroupSync::CRun::FetchOne(const QUrl& href, std::optional<CFetchedCard>& card) {
    Before(Step::Fetch, href);
    CDavResult<CFetchedCards> fetched = sync_.book_.FetchCards(group_.collection, {href});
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

bool CGroupSync::CRun::Update(CSyncWrite write) {
    // A new picture goes over the card's photo; one that cannot be read leaves it.
    CPictureUpdate picture;
    QString sentMark;
    if (write.sendPicture) {
        if (PathOf(write.entry).isEmpty()) {
            picture.replace = true;
            sentMark = PictureMark({}, {});
        } else if ((picture.photo = ReadPicture(write.entry))) {
            picture.replace = true;
            sentMark = PictureMark(PathOf(write.entry), picture.photo->bytes);
        }
    }
    for (int attempt = 0;; ++attempt) {
        Before(Step::Save, write.href);
        const QByteArray text = MergedCardText(write.serverCard, write.entry, context_.groupName,
                                               context_.page, picture);
        CDavResult<QString> saved = sync_.book_.PutCard(write.href, text, write.etag);
        if (saved.Ok()) {
            if (!EtagAfterSave(write.href, saved.value))
                return false;
            decisions_.Remember(write.href, saved.value, {}, Fingerprint(write.entry));
            QString mark = sentMark;
            if (!picture.replace) {
                // The picture as synced before, or as it is when not known yet.
                const auto at = decisions_.cards.find(ResourceKey(write.href));
                mark = at != decisions_.cards.end() ? at->second.picture : QString();
                if (mark.isEmpty())
                    mark = write.pictureMark;
            }
            decisions_.SetPictures(write.href, mark, PhotoDigest(PhotoOfCardText(text)));
            ++decisions_.report.updatedOnServer;
            return true;
        }
        if (saved.error.kind != ErrorKind::PreconditionFailed || attempt + 1 == kMaxSaveTries)
            return Stop(saved.error);
        // Changed on the server since it was read: look at it again, never overwrite
        // it unseen.
        std::optional<CFetchedCard> now;
        if (!FetchOne(write.href, now))
            return false;
        switch (DecideSaveRace(context_, decisions_, write, now)) {
        case RaceStep::Done:
            return true;
        case RaceStep::CreateInstead:
            return Create({CSyncWrite::Kind::Create, {}, {}, write.entry, {}});
        case RaceStep::Retry:
            break;
        }
    }
}

bool CGroupSync::CRun::Delete(const CSyncWrite& write) {
    Before(Step::Delete, write.href);
    const CDavError error = sync_.book_.DeleteCard(write.href, write.etag);
    if (!error.Failed() || error.kind == ErrorKind::NotFound) {
        decisions_.Forget(write.href);
        ++decisions_.report.deletedOnServer;
        return true;
    }
    if (error.kind != ErrorKind::PreconditionFailed)
        return Stop(error);
    std::optional<CFetchedCard> now;
    if (!FetchOne(write.href, now))
        return false;
    DecideDeleteRace(context_, decisions_, write, now);
    return true;
}

bool CGroupSync::CRun::Create(const CSyncWrite& write) {
    // An entry that came from a card keeps its UID in the note: other address books
    // know the contact by it.
    QString kept =
        vcard::UidOfNote(TextCodec(context_.page).ToUi(write.entry.Get(CEntry::Field::Note)));
    if (!FitsUid(kept))
        kept.clear();
    // The picture read once, for every try. A photo that came with a card goes on
    // with it, its mark taken once it is kept beside the book; an unreadable picture
    // counts as none, so that it goes up once it can be read.
    CPictureUpdate picture;
    picture.replace = true;
    QString mark;
    if (write.photo) {
        picture.photo = write.photo;
    } else {
        mark = PictureMark({}, {});
        if (!PathOf(write.entry).isEmpty() && (picture.photo = ReadPicture(write.entry)))
            mark = PictureMark(PathOf(write.entry), picture.photo->bytes);
    }
    for (int attempt = 0;; ++attempt) {
        const bool keeping = attempt == 0 && !kept.isEmpty();
        const QString uid = keeping ? kept
                                    : QStringLiteral("urn:uuid:") +
                                          QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QUrl href = sync_.book_.NewCardUrl(group_.collection, uid);
        Before(Step::Save, href);
        CDavResult<QString> saved = sync_.book_.PutCard(
            href, NewCardText(write.entry, context_.groupName, context_.page, uid, &picture), {});
        if (saved.Ok()) {
            if (!EtagAfterSave(href, saved.value))
                return false;
            decisions_.Remember(href, saved.value, uid, Fingerprint(write.entry));
            decisions_.SetPictures(href, mark, PhotoDigest(picture.photo));
            ++decisions_.report.uploaded;
            return true;
        }
        // Only a card already at that address refuses, or for the kept UID, a server
        // that holds it elsewhere: another UID then.
        const ErrorKind kind = saved.error.kind;
        const bool taken =
            kind == ErrorKind::PreconditionFailed ||
            (keeping && (kind == ErrorKind::Forbidden || kind == ErrorKind::ServerError));
        if (!taken || attempt + 1 == kMaxSaveTries)
            return Stop(saved.error);
    }
}

bool CGroupSync::CRun::Write(CSyncWrite write) {
    if (!write.href.isEmpty() && !InCollection(group_.collection, write.href)) {
        outside_.Add(write.href);
        return true;
    }
    switch (write.kind) {
    case CSyncWrite::Kind::Update:
        return Update(std::move(write));
    case CSyncWrite::Kind::Delete:
        return Delete(write);
    case CSyncWrite::Kind::Create:
        return Create(write);
    }
    return false;
}

CGroupSyncResult CGroupSync::CRun::Go() {
    // Read both sides.
    CDavResult<CRemoteChanges> changes =
        sync_.book_.ReadChanges(group_.collection, group_.syncToken);
    if (!changes.Ok()) {
        Stop(changes.error);
        return KeepRecord();
    }
    outside_.Add(changes.value.outside);
    newToken_ = changes.value.syncToken;
    const CServerSide server = ServerSideOf(group_.cards, changes.value);
    const std::vector<QUrl> toRead = CardsToRead(local_, group_.cards, server);
    std::vector<CFetchedCard> cards;
    if (!toRead.empty()) {
        Before(Step::Fetch, group_.collection);
        CDavResult<CFetchedCards> fetched = sync_.book_.FetchCards(group_.collection, toRead);
        if (!fetched.Ok()) {
            Stop(fetched.error);
            return KeepRecord();
        }
        cards = std::move(fetched.value.cards);
    }

    // Decide: every decision that needs no write is in the result before the first
    // write, since the server holds those versions whatever happens to the writes.
    decisions_ = Reconcile(context_, local_, group_.cards, server, cards);

    // Write. A 412 may add a conflict copy to send: the list grows while it is
    // worked off.
    for (std::size_t w = 0; w < decisions_.writes.size(); ++w)
        if (!Write(decisions_.writes[w]))
            return Finish();
    through_ = true;
    return Finish();
}

CGroupSync::CGroupSync(CRemoteBook& book, std::string groupName, CodePage page)
    : book_(book), groupName_(std::move(groupName)), page_(page) {}

CGroupSyncResult CGroupSync::Run(const CGroupList& entries, const CSyncedGroup& record) {
    return CRun(*this, entries, record).Go();
}

} // namespace carddav
