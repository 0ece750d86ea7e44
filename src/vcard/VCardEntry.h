#pragma once

#include "store/Entry.h"
#include "store/TextCodec.h"
#include "vcard/VCard.h"

#include <QString>
#include <QStringList>

// From a card read to an entry of the book.
namespace vcard {

// The line above what a card held that has no field of its own, in the note.
inline constexpr const char* kExtrasHeading = "From vCard:";

// The entry's note: the card's note, then under the heading a "label: value" line
// for each extra, for the categories other than groupName (the group the entry goes
// into stands for that one) and for the pictures after the first, at their paths.
QString NoteOfCard(const CCard& card, const QString& groupName, const QStringList& morePictures);

// The entry a card gives, in the book's code page. Fields of one line get one line;
// control characters, which the data file cannot hold, are dropped; an entry always
// has a name: a card without one gives its last name, full name, e-mail address or
// telephone number as the First Name. picture is the path of its saved first photo.
CEntry EntryOfCard(const CCard& card, const TextCodec& codec, const QString& groupName,
                   const QString& picture = {}, const QStringList& morePictures = {});

// Every text of the card that reaches the entry, for the question about characters
// the book's code page cannot hold.
QString CardTexts(const CCard& card);

// Writes a picture into folder, named after name (made safe for a file name) with
// its type's extension, never over a file already there. The full path; empty when
// it could not be written.
QString SavePhoto(const CPhoto& photo, const QString& folder, const QString& name);

} // namespace vcard
