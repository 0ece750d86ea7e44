#include "SyncMatch.h"

#include "vcard/VCardEntry.h"
#include "vcard/VCardReader.h"
#include "vcard/VCardWriter.h"

#include <QCryptographicHash>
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

// Whether a TEL, ADR, EMAIL or URL line is the one the card's entry took its field
// from, judged by reading the line alone as the reader would.
bool CarriesMappedField(const QByteArray& version, const QByteArray& line,
                        const vcard::CCard& whole) {
    const std::optional<vcard::CCard> alone =
        FirstCard("BEGIN:VCARD\r\n" + version + "\r\n" + line + "\r\nEND:VCARD\r\n");
    if (!alone)
        return false;
    const auto same = [](const QString& one, const QString& other) {
        return !one.isEmpty() && one == other;
    };
    return same(alone->homePhone, whole.homePhone) || same(alone->workPhone, whole.workPhone) ||
           same(alone->faxNumber, whole.faxNumber) || same(alone->pagerNumber, whole.pagerNumber) ||
           same(alone->mobilePhone, whole.mobilePhone) ||
           same(alone->emailAddress, whole.emailAddress) || same(alone->homepage, whole.homepage) ||
           ((!alone->streetAddress.isEmpty() || !alone->city.isEmpty() ||
             !alone->zipCode.isEmpty() || !alone->country.isEmpty() || !alone->state.isEmpty()) &&
            alone->streetAddress == whole.streetAddress && alone->city == whole.city &&
            alone->state == whole.state && alone->zipCode == whole.zipCode &&
            alone->country == whole.country);
}

// The note without the part importing the card added for its extra lines.
QString NoteWithoutExtras(const QString& note) {
    return vcard::SplitNote(note).text;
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
                       const QString& uid) {
    vcard::CWriteOptions options;
    options.page = page;
    QList<QByteArray> lines =
        UnfoldedLines(QByteArray::fromStdString(vcard::WriteCard(entry, groupName, options)));
    for (QByteArray& line : lines)
        if (PropertyOf(line) == "UID")
            line = "UID:" + uid.toUtf8();
    return Joined(lines);
}

QByteArray MergedCardText(const QByteArray& serverCard, const CEntry& entry,
                          const std::string& groupName, CodePage page) {
    const std::optional<vcard::CCard> whole = FirstCard(serverCard);
    if (!whole)
        return NewCardText(entry, groupName, page, UidOfCardText(serverCard));
    QList<QByteArray> server = UnfoldedLines(serverCard);
    // Only the first card counts.
    const auto end = std::find_if(server.begin(), server.end(),
                                  [](const QByteArray& line) { return PropertyOf(line) == "END"; });
    server.erase(end, server.end());
    QByteArray version = "VERSION:4.0";
    bool hasPhoto = false;
    bool hasCategories = false;
    for (const QByteArray& line : server) {
        const QByteArray name = PropertyOf(line);
        if (name == "VERSION")
            version = line.trimmed();
        hasPhoto = hasPhoto || name == "PHOTO";
        hasCategories = hasCategories || name == "CATEGORIES";
    }

    // The entry's side, written in the card's own version.
    CEntry ours = entry;
    const TextCodec codec(page);
    if (vcard::NoteOfCard(*whole, codec.ToUi(groupName).trimmed(), {})
            .contains(QLatin1String(vcard::kExtrasHeading)))
        ours.SetNote(codec.FromUi(NoteWithoutExtras(codec.ToUi(entry.Get(F::Note)))));
    vcard::CWriteOptions options;
    options.page = page;
    options.version = version.contains("3.0") ? vcard::Version::V3 : vcard::Version::V4;
    if (hasPhoto)
        options.readPicture = [](const QString&) { return std::optional<vcard::CPhoto>(); };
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
        if (name == "BEGIN" || name == "END" || name == "VERSION" || name == "UID" ||
            (name == "CATEGORIES" && hasCategories))
            continue;
        merged.push_back(line);
    }
    for (const QByteArray& line : server) {
        const QByteArray name = PropertyOf(line);
        if (name == "BEGIN" || name == "VERSION" || name == "FN" || name == "N" || name == "ORG" ||
            name == "NOTE" || name == "PRODID")
            continue;
        if ((name == "TEL" || name == "ADR" || name == "EMAIL" || name == "URL") &&
            CarriesMappedField(version, line, *whole))
            continue;
        merged.push_back(line);
    }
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

void ApplySyncChanges(CGroupList& list, const CLocalChanges& changes,
                      const std::string& groupName) {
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
}

CEntryMatch MatchEntries(const std::vector<QString>& entryFingerprints,
                         const std::vector<QString>& entryNameKeys,
                         const std::vector<QString>& recordFingerprints,
                         const std::vector<QString>& recordNameKeys) {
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
    for (std::size_t r = 0; r < records; ++r) {
        auto found = byFingerprint.find(recordFingerprints[r]);
        if (found == byFingerprint.end() || found->empty())
            continue;
        const std::size_t e = found->front();
        found->erase(found->begin());
        taken[e] = true;
        match.unchanged[r] = int(e) + 1;
    }
    // Leftovers pair by name key only where the pairing is beyond doubt.
    QHash<QString, std::vector<std::size_t>> entriesByName;
    QHash<QString, int> recordsByName;
    for (std::size_t e = 0; e < entryFingerprints.size(); ++e)
        if (!taken[e] && !entryFingerprints[e].isEmpty() && !entryNameKeys[e].isEmpty())
            entriesByName[entryNameKeys[e]].push_back(e);
    for (std::size_t r = 0; r < records; ++r)
        if (match.unchanged[r] == 0 && !recordNameKeys[r].isEmpty())
            ++recordsByName[recordNameKeys[r]];
    for (std::size_t r = 0; r < records; ++r) {
        if (match.unchanged[r] != 0 || recordNameKeys[r].isEmpty() ||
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

} // namespace carddav
