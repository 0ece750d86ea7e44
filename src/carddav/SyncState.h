#pragma once

#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

// What a CardDAV sync remembers between runs, in a file of its own beside the data
// file, so that the data file's format never changes for it. No password: that lives
// in the desktop's secret store.
//
// The file is "<data file>.sync" (beside the data file's real path when it is a
// link), UTF-8 JSON:
//
//   {
//     "format": "orvanta-carddav-sync",
//     "version": 1,
//     "groups": [
//       { "group": "Friends",
//         "collection": "https://dav.example.com/alice/contacts/",
//         "syncToken": "http://example.com/ns/sync/42",
//         "cards": [
//           { "href": "https://dav.example.com/alice/contacts/abc.vcf",
//             "etag": "\"0a2d\"", "uid": "abc", "fingerprint": "5e1f...",
//             "editedTo": "9c40...", "picture": "77ab...", "photo": "d3f0..." } ] } ]
//   }
//
// Addresses are written fully percent-encoded; every member shown is required and a
// string (syncToken may be empty), but for editedTo, which only a card whose entry was
// edited since has, and picture and photo, which a file of an earlier version lacks. Members not
// shown are ignored so that a later version may add some. The file is replaced atomically.
namespace carddav {

struct CSyncedCard {
    QUrl href;
    // The ETag of the version last synced, exactly as the server sent it.
    QString etag;
    QString uid;
    // Of the entry's contents as last synced, so that a local change shows.
    QString fingerprint;
    // Of the entry's contents after the user edited it here since (empty: not
    // edited, or not through the edit command), so that the entry is known as this
    // card whatever the edit changed, its names too.
    QString editedTo = {};
    // The entry's picture as last synced (PictureMark: its path and contents), so that
    // a new one shows; empty when not known yet (a file of an earlier run, a photo
    // just come in), and then taken as it is at the next sync.
    QString picture = {};
    // The card's photo as last synced (PhotoDigest), so that a new one there shows;
    // empty when not known.
    QString photo = {};
};

// One Orvanta group tied to one address book.
struct CSyncedGroup {
    QString group;
    QUrl collection;
    // Empty before the first sync and for a server without sync-collection.
    QString syncToken;
    std::vector<CSyncedCard> cards;
};

struct CSyncState {
    std::vector<CSyncedGroup> groups;

    CSyncedGroup* FindGroup(const QString& group);
    const CSyncedGroup* FindGroup(const QString& group) const;
};

// The state file of the book in dataFile.
QString SyncStatePath(const QString& dataFile);

// The state in the file at path; an empty state when there is no file yet. Nothing,
// with a message naming the file and what is wrong in error, when it cannot be read
// or is not a state file of a version this program knows.
std::optional<CSyncState> ReadSyncState(const QString& path, QString& error);

// The file's bytes for state.
QByteArray SyncStateBytes(const CSyncState& state);

// Replaces the file at path with state in one step: a write that fails leaves the
// old file as it was. False with the reason in error.
bool WriteSyncState(const QString& path, const CSyncState& state, QString& error);

} // namespace carddav
