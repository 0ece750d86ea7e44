#pragma once

#include "store/Entry.h"
#include "store/TextCodec.h"
#include "vcard/VCard.h"

#include <QString>
#include <QStringList>
#include <functional>

// From a card read to an entry of the book.
namespace vcard {

// The line above what a card held that has no field of its own, in the note.
inline constexpr const char* kExtrasHeading = "From vCard:";
// The label of the section's line that keeps the card's UID.
inline constexpr const char* kUidLabel = "UID";

// The entry's note: the card's note, then under the heading a "label: value" line
// for each extra, for the categories other than groupName (the group the entry goes
// into stands for that one), for the pictures after the first, at their paths, and,
// when keepUid, for the card's UID. A value's further lines start with two blanks.
QString NoteOfCard(const CCard& card, const QString& groupName, const QStringList& morePictures,
                   bool keepUid = true);

// A UID worth keeping with the entry: one that names the card whatever it holds. A
// name-based UUID (version 5, as Orvanta makes for an entry without one) says no
// more than the names it was made from, unless they have changed since.
bool IsLastingUid(const QString& uid);

// The note with a line that keeps uid in its section (made when there is none).
QString NoteKeepingUid(const QString& note, const QString& uid);

// An entry edited from before to after keeps the card it went out as: when its names,
// company or group change the UID Orvanta makes for it, and its note keeps none, the
// UID it had is kept in the note, so that other address books see the same contact.
void KeepCardUid(const CEntry& before, std::string_view groupBefore, CEntry& after,
                 std::string_view groupAfter, const TextCodec& codec);

// One line of that section: the label names the property and its types in brackets
// ("Phone (cell)"), the value as the card had it.
struct CNoteExtra {
    QString label;
    QString value;
};
// A note taken apart: the user's own text, and the section's lines. Text that only
// looks like the heading (a line of the user's own, or a section with a line that is
// no "label: value") stays the user's.
struct CNoteParts {
    QString text;
    std::vector<CNoteExtra> extras;
};
CNoteParts SplitNote(const QString& note);
// The UID the section keeps; empty without one.
QString UidOfNote(const QString& note);

// The entry a card gives, in the book's code page. A name-based UID is kept only when
// it is not the one Orvanta makes for the entry in groupName anyway. Fields of one line get one
// line; control characters, which the data file cannot hold, are dropped; an entry always has a
// name: a card without one gives its last name, full name, e-mail address or telephone number as
// the First Name. picture is the path of its saved first photo.
CEntry EntryOfCard(const CCard& card, const TextCodec& codec, const QString& groupName,
                   const QString& picture = {}, const QStringList& morePictures = {},
                   bool keepUid = true);

// Every text of the card that reaches the entry, for the question about characters
// the book's code page cannot hold.
QString CardTexts(const CCard& card);

// Writes a picture into folder, named after name (made safe for a file name) with
// its type's extension, never over a file already there. The full path; empty when
// it could not be written.
QString SavePhoto(const CPhoto& photo, const QString& folder, const QString& name);

// The largest picture of a card kept beside the book.
inline constexpr std::size_t kMaxPhotoBytes = 16u << 20;
// Makes a picture one the card window shows (MakeShowable, which needs Qt Gui).
using PhotoConverter = std::function<void(CPhoto& photo)>;
// Readies a card's picture to be kept beside the book, as an import or a sync keeps
// it: a picture, judged by its bytes, of at most kMaxPhotoBytes, made showable when
// makeShowable is given. Empty when it may be kept; else why not, in words, naming
// whose picture it is.
QString ReadyPhoto(CPhoto& photo, const QString& whose, const PhotoConverter& makeShowable);

} // namespace vcard
