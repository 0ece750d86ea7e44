#pragma once

#include "SyncState.h"
#include "store/Entry.h"
#include "store/GroupList.h"
#include "store/TextCodec.h"
#include "vcard/VCard.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The part of a CardDAV sync that needs no server: how an entry is recognised
// again from one sync to the next (entries have no id, and the data file must not
// change for sync), how a card is made from an entry and an entry from a card, and
// how the changes a sync brings are applied to a group.
namespace carddav {

// An entry as the vCard mapping carries it: written as a card without a picture and
// read back, so that an entry and the card made of it look the same. The picture is
// left out because a card's photo comes back as a file of its own, not as the path.
CEntry MappedEntry(const CEntry& entry, const std::string& groupName, CodePage page);

// SHA-256, in hex, of the mapped entry's texts in UTF-8 (Group Name and Picture
// aside): equal for an entry and the card made from it, the same on every run.
QString EntryFingerprint(const CEntry& entry, const std::string& groupName, CodePage page);

// What an entry's picture is, to see a new one: SHA-256, in hex, of its path and its
// file's bytes (an entry without a picture has an empty path and no bytes).
QString PictureMark(const QString& path, std::string_view bytes);
// What a card's photo is, to see a new one there: SHA-256, in hex, of its bytes; "-"
// for a card without one.
QString PhotoDigest(const std::optional<vcard::CPhoto>& photo);
// The first inline photo of a card's text.
std::optional<vcard::CPhoto> PhotoOfCardText(const QByteArray& text);

// First and last name without regard to case (the company for an entry with neither),
// to pair an edited entry with the card it was synced as; empty for an entry without
// any of them.
QString NameKey(const CEntry& entry, CodePage page);

// The entry a card's text gives, without saving its pictures; nothing when the text
// holds no card.
std::optional<CEntry> EntryOfCardText(const QByteArray& text, const std::string& groupName,
                                      CodePage page);

// The UID in a card's text; empty when it has none.
QString UidOfCardText(const QByteArray& text);

// The picture a card gets from its entry, read beforehand.
struct CPictureUpdate {
    // The card's first photo gives way to photo (none: the entry has no picture now).
    bool replace = false;
    std::optional<vcard::CPhoto> photo;
};

// A new card for the entry, with that UID (its picture read from its file, or the
// one picture gives).
QByteArray NewCardText(const CEntry& entry, const std::string& groupName, CodePage page,
                       const QString& uid, const CPictureUpdate* picture = nullptr);

// The card on the server with the entry's fields put in: what the mapping carries
// (names, company, the five telephones, address, e-mail, homepage, note, group) is
// the entry's, and so are the lines the "From vCard:" section of its note keeps (a
// birthday, a second telephone...): one the section still holds as the card has it
// stays in the card's own form, one changed there is written anew, one removed there
// goes. What the entry cannot hold stays: the UID, what has no extra, and the photo
// unless picture replaces it.
QByteArray MergedCardText(const QByteArray& serverCard, const CEntry& entry,
                          const std::string& groupName, CodePage page,
                          const CPictureUpdate& picture = {});

// The first line of the note of an entry kept because it changed on the server and
// in the book since the last sync.
QString ConflictHeading(const QDateTime& when);
// The server's version of an entry changed on both sides, marked so in its note.
CEntry ConflictCopy(CEntry serverVersion, const QDateTime& when, CodePage page);

// What a sync changes in a group, by position in the list the sync was given (1 =
// first), to be applied on the thread that owns the book.
struct CLocalChanges {
    std::vector<std::pair<int, CEntry>> replaced;
    std::vector<int> removed;
    std::vector<CEntry> added;
    // A photo that came with a card, to be kept beside the book as the Picture of a
    // replaced or an added entry (by its index in those lists).
    struct CPhotoIn {
        bool replaced = false;
        std::size_t index = 0;
        vcard::CPhoto photo = {};
    };
    std::vector<CPhotoIn> photos;

    bool Empty() const { return replaced.empty() && removed.empty() && added.empty(); }
};

// Applies changes to list, the group the sync was given, unchanged since: entries
// replaced in place, removed, and new ones at the end, each with Group Name set. A
// group left empty gets its "{ EMPTY }" placeholder back. The photos that came are
// saved in pictureFolder (none without one) and named in their entries' Picture (in
// the book's page); what could not be saved, in words.
QStringList ApplySyncChanges(CGroupList& list, const CLocalChanges& changes,
                             const std::string& groupName, const QString& pictureFolder = {},
                             CodePage page = CodePage::Utf8);

// How the entries of a group pair with the cards of the last sync.
struct CEntryMatch {
    // Per record, the entry position it goes with, or 0: none has its contents.
    std::vector<int> unchanged;
    // Per record not unchanged, the position of the one entry that bears its name
    // key, or 0.
    std::vector<int> edited;
    // Entries that are neither: new since the last sync.
    std::vector<int> fresh;
};

// Pairs entries (by their fingerprints and name keys, placeholders skipped) with the
// records' fingerprints and the name keys of the records' cards (empty: unknown).
// An entry pairs with one record only. A record not unchanged pairs as edited with
// an entry whose fingerprint is the one its edit was recorded with (recordEdits,
// CSyncedCard::editedTo; empty or missing: none); failing that, by name key, and
// only when exactly one record and one entry are left with it, so an ambiguous case
// never pairs.
CEntryMatch MatchEntries(const std::vector<QString>& entryFingerprints,
                         const std::vector<QString>& entryNameKeys,
                         const std::vector<QString>& recordFingerprints,
                         const std::vector<QString>& recordNameKeys,
                         const std::vector<QString>& recordEdits = {});

// Records in group that the entry synced as the card with fingerprint before was
// edited into the one with fingerprint after, so that the next sync sends the edit
// into that card however much it changed. Nothing when no card of the group was
// synced as before (an entry new since the last sync, or edited by other means since
// it). False when nothing changed.
bool RecordEdit(CSyncedGroup& group, const QString& before, const QString& after);

} // namespace carddav
