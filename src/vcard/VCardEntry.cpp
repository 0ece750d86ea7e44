/*
 * Turns a read card into a book entry and carries what the entry has no field for inside its note.
 * Extras, other categories, further picture paths and a kept UID become "Label: value" lines under
 * a heading after the user's note, and SplitNote parses that section back into label and value
 * pairs. UidOfNote, NoteKeepingUid and KeepCardUid use the section to let a card keep its UID
 * across edits, and IsLastingUid decides which UIDs are worth keeping. ReadyPhoto screens a card's
 * picture, and SavePhoto writes it to a folder as an owner-only file under a cleaned, unused name.
 */
#include "vcard/VCardEntry.h"

#include "store/PrivateFile.h"
#include "vcard/VCardWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

namespace vcard {

namespace {

// Control characters out; line breaks become sep (a text of one line) or stay.
QString Clean(const QString& text, const QString& sep, bool multiLine = false) {
    // Drops CR along with every other control and DEL, so CR LF ends up as one line break. Tabs
    // become spaces. With sep ", ", "Main St\nApt 4" becomes "Main St, Apt 4"; single-line results
    // are also trimmed.
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n')) {
            out += multiLine ? QString(ch) : sep;
        } else if (ch == QLatin1Char('\t')) {
            out += QLatin1Char(' ');
        } else if (ch.unicode() >= 0x20 && ch.unicode() != 0x7F) {
            out += ch;
        }
    }
    return multiLine ? out : out.trimmed();
}

QString OneLine(const QString& text) {
    return Clean(text, QStringLiteral(" "));
}

// The note of NoteOfCard, keeping uid when it is not empty.
QString NoteKeeping(const CCard& card, const QString& groupName, const QStringList& morePictures,
                    const QString& uid) {
    std::vector<std::pair<QString, QString>> extras = card.extras;
    QStringList otherCategories;
    // The category equal to groupName is left out; every other one is joined into a single
    // Categories line.
    for (const QString& category : card.categories)
        if (category != groupName)
            otherCategories << category;
    if (!otherCategories.isEmpty())
        extras.emplace_back(QStringLiteral("Categories"),
                            otherCategories.join(QStringLiteral(", ")));
    for (const QString& path : morePictures)
        extras.emplace_back(QStringLiteral("Photo"), path);
    if (!uid.isEmpty())
        extras.emplace_back(QLatin1String(kUidLabel), uid);
    QStringList lines;
    for (const auto& [label, value] : extras) {
        // Controls out before the blanks are trimmed, so that the line reads back
        // the same.
        QString shown = Clean(value, {}, true).trimmed();
        const QString name = OneLine(label);
        if (shown.isEmpty() || name.isEmpty())
            continue;
        // Later lines of a value are indented by two spaces, which SplitNote reads as
        // continuation. A blank inner line becomes "  ", so it too reads back and does not end the
        // section.
        shown.replace(QLatin1Char('\n'), QStringLiteral("\n  "));
        lines << name + QStringLiteral(": ") + shown;
    }
    QString note = card.note;
    // Trailing line breaks are removed, so exactly one blank line separates the user's note from
    // the heading.
    while (note.endsWith(QLatin1Char('\n')))
        note.chop(1);
    if (lines.isEmpty())
        return note;
    if (!note.isEmpty())
        note += QStringLiteral("\n\n");
    note += QLatin1String(kExtrasHeading) + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
    return note;
}

} // namespace

QString NoteOfCard(const CCard& card, const QString& groupName, const QStringList& morePictures,
                   bool keepUid) {
    // The UID is kept only when asked for and IsLastingUid accepts it.
    const QString uid = OneLine(card.uid);
    return NoteKeeping(card, groupName, morePictures,
                       keepUid && IsLastingUid(uid) ? uid : QString());
}

CNoteParts SplitNote(const QString& note) {
    CNoteParts parts;
    // When no section is found or it does not parse, the note comes back exactly as given, CR LF
    // included; only a split note's text is taken from the normalised copy.
    parts.text = note;
    const QString heading = QLatin1String(kExtrasHeading);
    QString text = note;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The last heading that starts the note or follows a blank line.
    qsizetype at = -1;
    // Matching "\n\n" plus the heading takes the last occurrence, so a heading quoted earlier in
    // the user's own text does not cut the note there.
    if (text.startsWith(heading + QLatin1Char('\n')))
        at = 0;
    if (const qsizetype later =
            text.lastIndexOf(QStringLiteral("\n\n") + heading + QLatin1Char('\n'));
        later >= 0)
        at = later + 2;
    if (at < 0)
        return parts;
    std::vector<CNoteExtra> extras;
    const QStringList lines = text.mid(at + heading.size() + 1).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // An indented line before any extra falls through to the colon test and rejects the
        // section.
        if (line.startsWith(QStringLiteral("  ")) && !extras.empty()) {
            extras.back().value += QLatin1Char('\n') + line.mid(2);
            continue;
        }
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        // A trailing line break leaves one empty last element, which is ignored; an empty line
        // anywhere else has no colon and rejects the section.
        if (line.isEmpty() && &line == &lines.back())
            continue;
        if (colon <= 0)
            return parts; // not a section Orvanta wrote
        // For example, "Hi\n\n" + heading + "\nRole: editor" splits into the text "Hi" and the
        // single extra {"Role", "editor"}.
        extras.push_back({line.left(colon), line.mid(colon + 2)});
    }
    if (extras.empty())
        return parts;
    QString own = text.left(at);
    while (own.endsWith(QLatin1Char('\n')))
        own.chop(1);
    parts.text = own;
    parts.extras = std::move(extras);
    return parts;
}

bool IsLastingUid(const QString& uid) {
    const QString text = OneLine(uid);
    if (text.isEmpty())
        return false;
    QString bare = text;
    // Nine is the length of the prefix, which is matched in any case.
    if (bare.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive))
        bare = bare.mid(9);
    const QUuid uuid(bare);
    // Any UID that is not a UUID counts as lasting; a UUID counts unless it is name-based with
    // SHA-1 (version 5).
    return uuid.isNull() || uuid.version() != QUuid::Sha1;
}

QString NoteKeepingUid(const QString& note, const QString& uid) {
    QString kept = note;
    while (kept.endsWith(QLatin1Char('\n')))
        kept.chop(1);
    // Without a parsable section the heading is added first, after a blank line when the note has
    // text, so that SplitNote finds the UID line. Any existing section is extended as it stands,
    // so the caller must check that it holds no UID yet.
    if (SplitNote(kept).extras.empty()) {
        if (!kept.isEmpty())
            kept += QStringLiteral("\n\n");
        kept += QLatin1String(kExtrasHeading);
    }
    return kept + QLatin1Char('\n') + QLatin1String(kUidLabel) + QStringLiteral(": ") +
           OneLine(uid);
}

void KeepCardUid(const CEntry& before, std::string_view groupBefore, CEntry& after,
                 std::string_view groupAfter, const TextCodec& codec) {
    // A UID the user removed from the note stays removed.
    if (!UidOfNote(codec.ToUi(before.Get(CEntry::Field::Note))).isEmpty() ||
        !UidOfNote(codec.ToUi(after.Get(CEntry::Field::Note))).isEmpty())
        return;
    // The UID is carried over only when the edit changed the one CardUid gives; it goes through
    // the codec both ways, since the note is stored as bytes.
    const QString uid = CardUid(before, groupBefore);
    if (uid == CardUid(after, groupAfter))
        return;
    after.Set(CEntry::Field::Note,
              codec.FromUi(NoteKeepingUid(codec.ToUi(after.Get(CEntry::Field::Note)), uid)));
}

QString UidOfNote(const QString& note) {
    for (const CNoteExtra& extra : SplitNote(note).extras) {
        if (extra.label == QLatin1String(kUidLabel))
            return extra.value.trimmed();
    }
    return {};
}

CEntry EntryOfCard(const CCard& card, const TextCodec& codec, const QString& groupName,
                   const QString& picture, const QStringList& morePictures, bool keepUid) {
    using F = CEntry::Field;
    CEntry entry;
    const auto set = [&](F field, const QString& text) { entry.Set(field, codec.FromUi(text)); };
    QString first = OneLine(card.firstName);
    QString last = OneLine(card.lastName);
    const QString company = OneLine(card.companyName);
    if (first.isEmpty() && company.isEmpty()) {
        // An entry without First Name or Company Name is no entry to the book.
        const QString fallbacks[] = {
            last,           card.fullName,  card.emailAddress,          card.mobilePhone,
            card.homePhone, card.workPhone, QStringLiteral("(no name)")};
        for (const QString& fallback : fallbacks) {
            if (!OneLine(fallback).isEmpty()) {
                first = OneLine(fallback);
                break;
            }
        }
        // Cleared when the fallback took the last name, so a card holding only "Ng" gives First
        // Name "Ng" and an empty Last Name instead of "Ng Ng".
        if (first == last)
            last.clear();
    }
    set(F::FirstName, first);
    set(F::LastName, last);
    set(F::CompanyName, company);
    set(F::HomePhone, OneLine(card.homePhone));
    set(F::WorkPhone, OneLine(card.workPhone));
    set(F::FaxNumber, OneLine(card.faxNumber));
    set(F::PagerNumber, OneLine(card.pagerNumber));
    set(F::MobilePhone, OneLine(card.mobilePhone));
    set(F::StreetAddress, Clean(card.streetAddress, QStringLiteral(", ")));
    set(F::City, OneLine(card.city));
    set(F::State, OneLine(card.state));
    set(F::ZipCode, OneLine(card.zipCode));
    set(F::Country, OneLine(card.country));
    set(F::EmailAddress, OneLine(card.emailAddress));
    set(F::Homepage, OneLine(card.homepage));
    set(F::Picture, OneLine(picture));
    // Orvanta's own UID for another name (the entry was renamed where it came from)
    // still names the card.
    const QString uid = OneLine(card.uid);
    // CardUid is asked of the entry with every field except the note already set. A non-lasting
    // UID is kept only when it differs from the one CardUid gives for that entry.
    const bool kept =
        keepUid &&
        (IsLastingUid(uid) || (!uid.isEmpty() && CardUid(entry, codec.FromUi(groupName)) != uid));
    set(F::Note,
        Clean(NoteKeeping(card, groupName, morePictures, kept ? uid : QString()), {}, true));
    return entry;
}

QString CardTexts(const CCard& card) {
    QStringList texts{card.firstName,
                      card.lastName,
                      card.companyName,
                      card.homePhone,
                      card.workPhone,
                      card.faxNumber,
                      card.pagerNumber,
                      card.mobilePhone,
                      card.streetAddress,
                      card.city,
                      card.state,
                      card.zipCode,
                      card.country,
                      card.emailAddress,
                      card.homepage,
                      card.fullName,
                      NoteOfCard(card, {}, {})};
    return texts.join(QLatin1Char('\n'));
}

QString ReadyPhoto(CPhoto& photo, const QString& whose, const PhotoConverter& makeShowable) {
    // The type is judged from the bytes alone. Unknown and oversized pictures return a message for
    // the user before any conversion, so the converter only sees pictures that pass both checks.
    if (PhotoTypeOf(photo.bytes).empty())
        return QStringLiteral("The picture of %1 is no picture Orvanta knows; it was left out.")
            .arg(whose);
    if (photo.bytes.size() > kMaxPhotoBytes)
        return QStringLiteral("The picture of %1 was left out: it is larger than 16 MB.")
            .arg(whose);
    // An empty converter keeps the picture as it came.
    if (makeShowable)
        makeShowable(photo);
    return {};
}

QString SavePhoto(const CPhoto& photo, const QString& folder, const QString& name) {
    QString base;
    for (const QChar ch : name.trimmed()) {
        // Nothing that could leave the folder or trouble a shell or another system.
        if (ch.isLetterOrNumber() || ch == QLatin1Char(' ') || ch == QLatin1Char('-') ||
            ch == QLatin1Char('_'))
            base += ch;
    }
    // The kept characters exclude path separators and dots, so the name cannot leave the folder;
    // spaces are collapsed and the result is cut to 60 characters.
    base = base.simplified().left(60);
    if (base.isEmpty())
        base = QStringLiteral("photo");
    const QString extension = PhotoExtension(photo.type);
    const QDir dir(folder);
    QString path = dir.absoluteFilePath(base + QLatin1Char('.') + extension);
    // A link counts as taken, even one that leads nowhere: writing through it would
    // put the picture wherever it points.
    const auto taken = [](const QString& file) {
        const QFileInfo info(file);
        return info.exists() || info.isSymLink();
    };
    // For example, "Ann.jpg" taken gives "Ann (2).jpg", then "Ann (3).jpg", and so on.
    for (int n = 2; taken(path); ++n)
        path = dir.absoluteFilePath(QStringLiteral("%1 (%2).%3").arg(base).arg(n).arg(extension));
    QSaveFile file(path);
    // Passing false means the file is always set to owner read and write. A QSaveFile that is
    // never committed discards its temporary file, so a failure leaves nothing behind and returns
    // an empty path.
    if (!file.open(QIODevice::WriteOnly) || !store::MakeOwnerOnly(file, false))
        return {};
    const qint64 size = qint64(photo.bytes.size());
    if (file.write(photo.bytes.data(), size) != size || !file.commit())
        return {};
    return path;
}

} // namespace vcard
