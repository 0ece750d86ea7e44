#include "SyncMatch.h"

#include "vcard/VCardEntry.h"
#include "vcard/VCardReader.h"
#include "vcard/VCardWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QStringList>
#include <algorithm>

namespace carddav {

namespace {

using F = CEntry::Field;

// The fields a fingerprint covers, in a fixed order.
constexpr F kMappedFields[] = {
    F::FirstName,   F::LastName,     F::CompanyName,   F::HomePhone, F::WorkPhone, F::FaxNumber,
    F::PagerNumber, F::MobilePhone,  F::StreetAddress, F::City,      F::State,     F::ZipCode,
    F::Country,     F::EmailAddress, F::Homepage,      F::Note,
};

std::optional<vcard::CCard> FirstCard(const QByteArray& text) {
    vcard::CReadResult read =
        vcard::ReadCards(std::string_view(text.constData(), std::size_t(text.size())));
    if (read.cards.empty())
        return std::nullopt;
    return std::move(read.cards.front());
}

// A card's lines with folding undone, line ends dropped.
QList<QByteArray> UnfoldedLines(const QByteArray& text) {
    QList<QByteArray> lines;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!lines.isEmpty() && (line.startsWith(' ') || line.startsWith('\t')))
            lines.back() += line.mid(1);
        else if (!line.isEmpty())
            lines.push_back(line);
    }
    return lines;
}

// The property name of a card line, upper case, without its item group.
QByteArray PropertyOf(const QByteArray& line) {
    qsizetype end = 0;
    while (end < line.size() && line[end] != ':' && line[end] != ';')
        ++end;
    QByteArray name = line.left(end).toUpper();
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.mid(dot + 1);
}

QByteArray Joined(const QList<QByteArray>& lines) {
    QByteArray text;
    for (const QByteArray& line : lines) {
        std::string folded;
        vcard::AppendFolded(folded, std::string_view(line.constData(), std::size_t(line.size())));
        text += QByteArray::fromStdString(folded);
    }
    return text;
}

// A card of the given lines between BEGIN and END.
std::optional<vcard::CCard> CardOfLines(const QByteArray& version, const QList<QByteArray>& lines) {
    return FirstCard("BEGIN:VCARD\r\n" + version + "\r\n" + Joined(lines) + "END:VCARD\r\n");
}

// Whether the lines of one property (with its item group's label) are the ones the
// card's entry took a field from, judged by reading them alone as the reader would.
bool CarriesMappedField(const QByteArray& version, const QList<QByteArray>& unit,
                        const vcard::CCard& whole) {
    const std::optional<vcard::CCard> alone = CardOfLines(version, unit);
    if (!alone)
        return false;
    const auto same = [](const QString& one, const QString& other) {
        return !one.isEmpty() && one == other;
    };
    return same(alone->homePhone, whole.homePhone) || same(alone->workPhone, whole.workPhone) ||
           same(alone->faxNumber, whole.faxNumber) || same(alone->pagerNumber, whole.pagerNumber) ||
           same(alone->mobilePhone, whole.mobilePhone) ||
           same(alone->emailAddress, whole.emailAddress) || same(alone->homepage, whole.homepage) ||
           same(alone->companyName, whole.companyName) ||
           ((!alone->streetAddress.isEmpty() || !alone->city.isEmpty() ||
             !alone->zipCode.isEmpty() || !alone->country.isEmpty() || !alone->state.isEmpty()) &&
            alone->streetAddress == whole.streetAddress && alone->city == whole.city &&
            alone->state == whole.state && alone->zipCode == whole.zipCode &&
            alone->country == whole.country);
}

// The item group of a line ("item1" of "item1.TEL:..."), lower case; empty without.
QByteArray ItemGroupOf(const QByteArray& line) {
    qsizetype end = 0;
    while (end < line.size() && line[end] != ':' && line[end] != ';')
        ++end;
    const qsizetype dot = line.left(end).lastIndexOf('.');
    return dot < 0 ? QByteArray() : line.left(dot).toLower();
}

// A card's lines between BEGIN and END, one property each, but for the lines of one
// item group, which go together.
std::vector<QList<QByteArray>> PropertyUnits(const QList<QByteArray>& lines) {
    std::vector<QList<QByteArray>> units;
    QHash<QByteArray, std::size_t> byGroup;
    for (const QByteArray& line : lines) {
        const QByteArray name = PropertyOf(line);
        if (name == "BEGIN" || name == "END" || name == "VERSION")
            continue;
        const QByteArray group = ItemGroupOf(line);
        if (!group.isEmpty() && byGroup.contains(group)) {
            units[byGroup.value(group)].push_back(line);
            continue;
        }
        if (!group.isEmpty())
            byGroup.insert(group, units.size());
        units.push_back({line});
    }
    return units;
}

// Extras as an entry's note has them, to compare lines of one with lines of another.
std::vector<vcard::CNoteExtra> NoteExtras(const std::vector<std::pair<QString, QString>>& extras) {
    vcard::CCard card;
    card.extras = extras;
    return vcard::SplitNote(vcard::NoteOfCard(card, {}, {}, false)).extras;
}

bool SameExtra(const vcard::CNoteExtra& one, const vcard::CNoteExtra& other) {
    return one.label == other.label && one.value == other.value;
}

// What the card's extras hold that the card without those lines does not.
std::vector<vcard::CNoteExtra> ExtrasOfUnit(const vcard::CCard& whole,
                                            const vcard::CCard& without) {
    std::vector<vcard::CNoteExtra> added = NoteExtras(whole.extras);
    for (const vcard::CNoteExtra& extra : NoteExtras(without.extras)) {
        const auto found = std::find_if(added.begin(), added.end(), [&](const auto& candidate) {
            return SameExtra(candidate, extra);
        });
        if (found != added.end())
            added.erase(found);
    }
    return added;
}

// A photo line as the card goes to a server. Radicale (python-vobject) reads a
// vCard 4.0 data: URI as a list of texts and keeps only what comes before its comma,
// so the picture goes inline as base64, which every reader takes in any version.
QByteArray ServerPhotoLine(const QByteArray& line) {
    static const QByteArray kData = "PHOTO:data:image/";
    const qsizetype base64 = line.indexOf(";base64,");
    if (!line.startsWith(kData) || base64 < 0)
        return line;
    const QByteArray type = line.mid(kData.size(), base64 - kData.size()).toUpper();
    return "PHOTO;ENCODING=b;TYPE=" + type + ":" + line.mid(base64 + 8);
}

// A card of the entry with that UID.
QByteArray CardText(const CEntry& entry, const std::string& groupName,
                    const vcard::CWriteOptions& options, const QString& uid) {
    QList<QByteArray> lines =
        UnfoldedLines(QByteArray::fromStdString(vcard::WriteCard(entry, groupName, options)));
    for (QByteArray& line : lines) {
        if (PropertyOf(line) == "UID")
            line = "UID:" + uid.toUtf8();
        line = ServerPhotoLine(line);
    }
    return Joined(lines);
}

} // namespace

CEntry MappedEntry(const CEntry& entry, const std::string& groupName, CodePage page) {
    vcard::CWriteOptions options;
    options.page = page;
    options.readPicture = [](const QString&) { return std::optional<vcard::CPhoto>(); };
    const std::string text = vcard::WriteCard(entry, groupName, options);
    const std::optional<CEntry> mapped =
        EntryOfCardText(QByteArray::fromStdString(text), groupName, page);
    return mapped ? *mapped : entry;
}

QString EntryFingerprint(const CEntry& entry, const std::string& groupName, CodePage page) {
    const CEntry mapped = MappedEntry(entry, groupName, page);
    const TextCodec codec(page);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const F field : kMappedFields) {
        hash.addData(codec.ToUi(mapped.Get(field)).toUtf8());
        hash.addData(QByteArrayView("\x1f", 1));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString NameKey(const CEntry& entry, CodePage page) {
    const TextCodec codec(page);
    const auto part = [&](F field) {
        return codec.ToUi(entry.Get(field)).simplified().toCaseFolded();
    };
    // A person's company is left out, so that a new company does not make a new card;
    // a firm has only its company to go by.
    const QStringList names{part(F::FirstName), part(F::LastName)};
    if (!names.join(QString()).isEmpty())
        return names.join(QChar(0x1f));
    const QString company = part(F::CompanyName);
    return company.isEmpty() ? QString() : QString(2, QChar(0x1f)) + company;
}

std::optional<CEntry> EntryOfCardText(const QByteArray& text, const std::string& groupName,
                                      CodePage page) {
    const std::optional<vcard::CCard> card = FirstCard(text);
    if (!card)
        return std::nullopt;
    const TextCodec codec(page);
    // The sync keeps who a card is in its own state, not in the note.
    CEntry entry = vcard::EntryOfCard(*card, codec, codec.ToUi(groupName).trimmed(), {}, {}, false);
    entry.SetGroupName(groupName);
    return entry;
}

QString UidOfCardText(const QByteArray& text) {
    for (const QByteArray& line : UnfoldedLines(text))
        if (PropertyOf(line) == "UID") {
            const qsizetype colon = line.indexOf(':');
            return colon < 0 ? QString() : QString::fromUtf8(line.mid(colon + 1)).trimmed();
        }
    return {};
}

QByteArray NewCardText(const CEntry& entry, const std::string& groupName, CodePage page,
                       const QString& uid, const CPictureUpdate* picture) {
    vcard::CWriteOptions options;
    options.page = page;
    if (picture) {
        options.readPicture = [picture](const QString&) { return picture->photo; };
        // The writer asks for a picture by its entry's path; one that came with a
        // card has none yet.
        if (picture->photo && entry.Get(F::Picture).empty()) {
            CEntry carrying = entry;
            carrying.Set(F::Picture, "photo");
            return CardText(carrying, groupName, options, uid);
        }
    }
    return CardText(entry, groupName, options, uid);
}

QString PictureMark(const QString& path, std::string_view bytes) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(path.toUtf8());
    hash.addData(QByteArrayView("\x1f", 1));
    hash.addData(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return QString::fromLatin1(hash.result().toHex());
}

QString PhotoDigest(const std::optional<vcard::CPhoto>& photo) {
    if (!photo)
        return QStringLiteral("-");
    return QString::fromLatin1(
        QCryptographicHash::hash(
            QByteArrayView(photo->bytes.data(), qsizetype(photo->bytes.size())),
            QCryptographicHash::Sha256)
            .toHex());
}

std::optional<vcard::CPhoto> PhotoOfCardText(const QByteArray& text) {
    std::optional<vcard::CCard> card = FirstCard(text);
    if (!card || card->photos.empty())
        return std::nullopt;
    return std::move(card->photos.front());
}

QByteArray MergedCardText(const QByteArray& serverCard, const CEntry& entry,
                          const std::string& groupName, CodePage page,
                          const CPictureUpdate& picture) {
    vcard::CWriteOptions options;
    options.page = page;
    // Only the picture given, never one read here.
    options.readPicture = [&picture](const QString&) {
        return picture.replace ? picture.photo : std::optional<vcard::CPhoto>();
    };
    const std::optional<vcard::CCard> whole = FirstCard(serverCard);
    if (!whole)
        return CardText(entry, groupName, options, UidOfCardText(serverCard));
    QList<QByteArray> server = UnfoldedLines(serverCard);
    // Only the first card counts.
    const auto end = std::find_if(server.begin(), server.end(),
                                  [](const QByteArray& line) { return PropertyOf(line) == "END"; });
    server.erase(end, server.end());
    QByteArray version = "VERSION:4.0";
    for (const QByteArray& line : server) {
        if (PropertyOf(line) == "VERSION")
            version = line.trimmed();
    }

    // The entry's note keeps, under its heading, the server's lines that have no
    // field; the user may have changed or removed some there, or added others. A
    // server's line whose extras the note still holds stays as the server has it
    // (its parameters, its form); one the note no longer holds goes, and the note's
    // lines left over are written as the entry's.
    const TextCodec codec(page);
    const vcard::CNoteParts note = vcard::SplitNote(codec.ToUi(entry.Get(F::Note)));
    std::vector<vcard::CNoteExtra> unmatched = note.extras;
    const std::vector<QList<QByteArray>> units = PropertyUnits(server);
    std::vector<bool> keep(units.size(), false);
    bool photoReplaced = !picture.replace;
    for (std::size_t u = 0; u < units.size(); ++u) {
        const QByteArray name = PropertyOf(units[u].front());
        // The entry's picture is the card's first photo.
        if (name == "PHOTO" && !photoReplaced) {
            photoReplaced = true;
            continue;
        }
        // Written from the entry, or stale once it is.
        if (name == "FN" || name == "N" || name == "NOTE" || name == "CATEGORIES" ||
            name == "PRODID" || name == "REV")
            continue;
        if (name == "UID" || name == "PHOTO") {
            keep[u] = true;
            continue;
        }
        if (CarriesMappedField(version, units[u], *whole))
            continue;
        QList<QByteArray> rest;
        for (std::size_t other = 0; other < units.size(); ++other)
            if (other != u)
                rest += units[other];
        const std::optional<vcard::CCard> without = CardOfLines(version, rest);
        const std::vector<vcard::CNoteExtra> extras =
            without ? ExtrasOfUnit(*whole, *without) : std::vector<vcard::CNoteExtra>{};
        // Nothing the entry holds (KIND, X-ABShowAs...): kept as it is.
        if (extras.empty()) {
            keep[u] = true;
            continue;
        }
        std::vector<vcard::CNoteExtra> left = unmatched;
        bool held = true;
        for (const vcard::CNoteExtra& extra : extras) {
            const auto found = std::find_if(left.begin(), left.end(), [&](const auto& candidate) {
                return SameExtra(candidate, extra);
            });
            if (found == left.end()) {
                held = false;
                break;
            }
            left.erase(found);
        }
        if (held) {
            keep[u] = true;
            unmatched = std::move(left);
        }
    }

    // The entry's side, written in the card's own version, with only the note's
    // lines the server's card does not keep already.
    CEntry ours = entry;
    vcard::CCard rest;
    rest.note = note.text;
    for (const vcard::CNoteExtra& extra : unmatched)
        rest.extras.emplace_back(extra.label, extra.value);
    ours.SetNote(codec.FromUi(vcard::NoteOfCard(rest, {}, {}, false)));
    options.version = version.contains("3.0") ? vcard::Version::V3 : vcard::Version::V4;
    const QList<QByteArray> mine =
        UnfoldedLines(QByteArray::fromStdString(vcard::WriteCard(ours, groupName, options)));

    // The entry's lines first: where the card has more of a kind, the reader takes
    // the first for the entry's field.
    QList<QByteArray> merged;
    for (const QByteArray& line : server) {
        const QByteArray name = PropertyOf(line);
        if (name == "BEGIN" || name == "VERSION")
            merged.push_back(line);
    }
    for (const QByteArray& line : mine) {
        const QByteArray name = PropertyOf(line);
        if (name == "BEGIN" || name == "END" || name == "VERSION" || name == "UID")
            continue;
        merged.push_back(ServerPhotoLine(line));
    }
    for (std::size_t u = 0; u < units.size(); ++u)
        if (keep[u])
            merged += units[u];
    merged.push_back("END:VCARD");
    return Joined(merged);
}

QString ConflictHeading(const QDateTime& when) {
    return QStringLiteral("Conflict from the server (%1):")
        .arg(when.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'")));
}

CEntry ConflictCopy(CEntry serverVersion, const QDateTime& when, CodePage page) {
    const TextCodec codec(page);
    const QString note = codec.ToUi(serverVersion.Get(F::Note));
    serverVersion.SetNote(codec.FromUi(ConflictHeading(when) +
                                       (note.isEmpty() ? QString() : QStringLiteral("\n") + note)));
    return serverVersion;
}

QStringList ApplySyncChanges(CGroupList& list, const CLocalChanges& given,
                             const std::string& groupName, const QString& pictureFolder,
                             CodePage page) {
    QStringList problems;
    CLocalChanges changes = given;
    const TextCodec codec(page);
    for (const CLocalChanges::CPhotoIn& in : changes.photos) {
        CEntry* entry = nullptr;
        if (in.replaced && in.index < changes.replaced.size())
            entry = &changes.replaced[in.index].second;
        else if (!in.replaced && in.index < changes.added.size())
            entry = &changes.added[in.index];
        if (!entry || pictureFolder.isEmpty())
            continue;
        QString name = (codec.ToUi(entry->Get(F::FirstName)) + QLatin1Char(' ') +
                        codec.ToUi(entry->Get(F::LastName)))
                           .trimmed();
        if (name.isEmpty())
            name = codec.ToUi(entry->Get(F::CompanyName));
        const QString saved = vcard::SavePhoto(in.photo, pictureFolder, name);
        if (saved.isEmpty())
            problems << QStringLiteral("The picture of %1 could not be saved in %2.")
                            .arg(name, QDir::toNativeSeparators(pictureFolder));
        else
            entry->Set(F::Picture, codec.FromUi(saved));
    }
    bool ok = false;
    for (const auto& [position, entry] : changes.replaced) {
        CEntry replacement = entry;
        replacement.SetGroupName(groupName);
        list.RemoveEntry(position, ok);
        if (ok)
            list.InsertEntry(position, std::move(replacement), ok);
    }
    std::vector<int> removed = changes.removed;
    std::sort(removed.begin(), removed.end(), std::greater<>());
    for (const int position : removed)
        list.RemoveEntry(position, ok);
    if (!changes.added.empty() && list.GetCount() == 1 && list.EntryAt(1)->IsPlaceholder())
        list.RemoveEntry(1, ok);
    for (const CEntry& entry : changes.added) {
        CEntry added = entry;
        added.SetGroupName(groupName);
        list.InsertEntry(list.GetCount() + 1, std::move(added), ok);
    }
    if (list.IsEmpty()) {
        CEntry placeholder;
        placeholder.SetGroupName(groupName);
        placeholder.SetFirstName(CEntry::kPlaceholderName);
        list.InsertEntry(1, std::move(placeholder), ok);
    }
    return problems;
}

CEntryMatch MatchEntries(const std::vector<QString>& entryFingerprints,
                         const std::vector<QString>& entryNameKeys,
                         const std::vector<QString>& recordFingerprints,
                         const std::vector<QString>& recordNameKeys,
                         const std::vector<QString>& recordEdits) {
    CEntryMatch match;
    const std::size_t records = recordFingerprints.size();
    match.unchanged.assign(records, 0);
    match.edited.assign(records, 0);
    std::vector<bool> taken(entryFingerprints.size(), false);
    // Entries with equal contents take the records with that fingerprint in turn.
    QHash<QString, std::vector<std::size_t>> byFingerprint;
    for (std::size_t e = 0; e < entryFingerprints.size(); ++e)
        if (!entryFingerprints[e].isEmpty())
            byFingerprint[entryFingerprints[e]].push_back(e);
    // The first entry not yet taken with that fingerprint, as a 1-based number; 0 for none.
    const auto take = [&](const QString& fingerprint) {
        auto found = byFingerprint.find(fingerprint);
        if (found == byFingerprint.end() || found->empty())
            return 0;
        const std::size_t e = found->front();
        found->erase(found->begin());
        taken[e] = true;
        return int(e) + 1;
    };
    // An edit recorded as it was made knows its card, whatever the names are now.
    for (std::size_t r = 0; r < records && r < recordEdits.size(); ++r) {
        if (!recordEdits[r].isEmpty())
            match.edited[r] = take(recordEdits[r]);
    }
    for (std::size_t r = 0; r < records; ++r) {
        if (match.edited[r] == 0)
            match.unchanged[r] = take(recordFingerprints[r]);
    }
    // Leftovers pair by name key only where the pairing is beyond doubt.
    QHash<QString, std::vector<std::size_t>> entriesByName;
    QHash<QString, int> recordsByName;
    for (std::size_t e = 0; e < entryFingerprints.size(); ++e)
        if (!taken[e] && !entryFingerprints[e].isEmpty() && !entryNameKeys[e].isEmpty())
            entriesByName[entryNameKeys[e]].push_back(e);
    for (std::size_t r = 0; r < records; ++r)
        if (match.unchanged[r] == 0 && match.edited[r] == 0 && !recordNameKeys[r].isEmpty())
            ++recordsByName[recordNameKeys[r]];
    for (std::size_t r = 0; r < records; ++r) {
        if (match.unchanged[r] != 0 || match.edited[r] != 0 || recordNameKeys[r].isEmpty() ||
            recordsByName.value(recordNameKeys[r]) != 1)
            continue;
        const std::vector<std::size_t>& candidates = entriesByName.value(recordNameKeys[r]);
        if (candidates.size() != 1)
            continue;
        taken[candidates.front()] = true;
        match.edited[r] = int(candidates.front()) + 1;
    }
    for (std::size_t e = 0; e < entryFingerprints.size(); ++e)
        if (!taken[e] && !entryFingerprints[e].isEmpty())
            match.fresh.push_back(int(e) + 1);
    return match;
}

bool RecordEdit(CSyncedGroup& group, const QString& before, const QString& after) {
    if (before.isEmpty() || before == after)
        return false;
    // The card an earlier edit already led to, else one synced as before and not
    // yet edited, else any synced as before.
    const auto find = [&](const auto& fits) {
        return std::find_if(group.cards.begin(), group.cards.end(), fits);
    };
    auto card = find([&](const CSyncedCard& c) { return c.editedTo == before; });
    if (card == group.cards.end())
        card = find(
            [&](const CSyncedCard& c) { return c.editedTo.isEmpty() && c.fingerprint == before; });
    if (card == group.cards.end())
        card = find([&](const CSyncedCard& c) { return c.fingerprint == before; });
    if (card == group.cards.end())
        return false;
    // Edited back to what was synced: nothing to send.
    card->editedTo = after == card->fingerprint ? QString() : after;
    return true;
}

} // namespace carddav
