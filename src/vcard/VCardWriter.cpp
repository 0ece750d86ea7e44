/*
 * Turns address-book entries into vCard text, one card at a time or as a whole export. WriteCards
 * walks the sources in order, numbers entries whose derived UID repeats and hands each to
 * WriteCard. WriteCard builds a fresh CardWriter, whose Write fills its buffer from BEGIN to END
 * through Line and Optional; those clean each value and fold it with AppendFolded. Write also
 * replays the note's extra properties through Extras and inlines the entry's picture through
 * Photo. Values must reach Line already escaped (EscapeText or EscapeUri), since raw line breaks
 * are dropped there.
 */
#include "vcard/VCardWriter.h"

#include "vcard/VCardEntry.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <map>

namespace vcard {

namespace {

// What RFC 6350 lets a value hold: no control character but the TAB.
QString WithoutControls(const QString& text) {
    QString clean;
    clean.reserve(text.size());
    for (const QChar ch : text) {
        // Keeps TAB and every code from 0x20 up except DEL, so CR and LF are dropped too; a line
        // break survives only as the \n that EscapeText writes beforehand.
        if (ch == QLatin1Char('\t') || (ch.unicode() >= 0x20 && ch.unicode() != 0x7F))
            clean += ch;
    }
    return clean;
}

// Store bytes as one text, every kind of line break as LF.
QString Text(const TextCodec& codec, std::string_view bytes) {
    QString text = codec.ToUi(bytes);
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// One writer serves one card: items_ numbers item groups within that card and starts at 0 because
// WriteCard makes a new writer per call.
class CardWriter {
public:
    // options_ is held by reference, so the options must outlive the writer; WriteCard keeps both
    // within one call.
    explicit CardWriter(const CWriteOptions& options) : options_(options), codec_(options.page) {}

    void Line(const char* nameAndParams, const QString& value) {
        Line(QLatin1String(nameAndParams), value);
    }
    void Line(const QString& nameAndParams, const QString& value) {
        // Name, parameters and value become one UTF-8 line, folded at 75 octets with CR LF ends.
        AppendFolded(
            out_,
            (nameAndParams + QLatin1Char(':') + WithoutControls(value)).toUtf8().toStdString());
    }
    // A property that is left out when the entry has nothing for it.
    void Optional(const char* nameAndParams, const QString& value) {
        // Tested after escaping and trimming, so a field of only blanks writes no line.
        if (!value.isEmpty())
            Line(nameAndParams, value);
    }
    QString Field(const CEntry& entry, CEntry::Field field) const {
        return Text(codec_, entry.Get(field)).trimmed();
    }
    QString Escaped(const CEntry& entry, CEntry::Field field) const {
        return EscapeText(Field(entry, field));
    }
    bool V4() const { return options_.version == Version::V4; }

    std::string Write(const CEntry& entry, std::string_view groupName, int occurrence);

private:
    void Photo(const CEntry& entry);
    // The properties the note's section keeps, as the card had them.
    void Extras(const std::vector<CNoteExtra>& extras);

    const CWriteOptions& options_;
    TextCodec codec_;
    std::string out_;
    int items_ = 0;
};

void CardWriter::Photo(const CEntry& entry) {
    // No path, an unreadable file or empty bytes all leave the card without a PHOTO line.
    const QString path = Text(codec_, entry.Get(CEntry::Field::Picture));
    if (path.isEmpty())
        return;
    const std::optional<CPhoto> photo =
        options_.readPicture ? options_.readPicture(path) : ReadPictureFile(path);
    if (!photo || photo->bytes.empty())
        return;
    // A picture whose type is unknown is declared as jpeg.
    const std::string type = photo->type.empty() ? std::string("jpeg") : photo->type;
    const QByteArray base64 =
        QByteArray(photo->bytes.data(), qsizetype(photo->bytes.size())).toBase64();
    // Version 4 carries the picture as a data: URI; version 3 uses ENCODING=b with the type in
    // capitals. The base64 text has no breaks of its own and is cut only by folding.
    if (V4()) {
        AppendFolded(out_, "PHOTO:data:image/" + type + ";base64," + base64.toStdString());
    } else {
        QString upper = QString::fromStdString(type).toUpper();
        AppendFolded(out_,
                     "PHOTO;ENCODING=b;TYPE=" + upper.toStdString() + ":" + base64.toStdString());
    }
}

// The property a label of the note's section stands for: the note's word for it,
// or its own name ("X-JABBER"); empty for what a card cannot carry again (a
// picture's path, a line that was unreadable).
QString PropertyOfLabel(const QString& label) {
    static const std::pair<const char*, const char*> kOwn[] = {
        {"Phone", "TEL"},   {"E-mail", "EMAIL"},  {"Homepage", "URL"},
        {"Address", "ADR"}, {"Company", "ORG"},   {"Categories", "CATEGORIES"},
        {"Photo", "PHOTO"}, {"Name prefix", "N"}, {"Name suffix", "N"},
        {"UID", "UID"},
    };
    // The fixed words are matched first, then the labels of PropertyLabels; a label already shaped
    // like a property name ("X-JABBER": capitals, digits, hyphens, led by a letter) stands for
    // itself, and anything else gives an empty name.
    for (const auto& [word, name] : kOwn) {
        if (label == QLatin1String(word))
            return QLatin1String(name);
    }
    for (const auto& [name, word] : PropertyLabels()) {
        if (label == QLatin1String(word))
            return QLatin1String(name);
    }
    static const QRegularExpression kName(QStringLiteral("^[A-Z][A-Z0-9-]*$"));
    return kName.match(label).hasMatch() ? label : QString();
}

// A parameter value in quotes, with the ^ escapes of RFC 6868 for what a quoted
// value cannot hold.
QString ParamText(const QString& text) {
    QString escaped;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('^'))
            escaped += QStringLiteral("^^");
        else if (ch == QLatin1Char('"'))
            escaped += QStringLiteral("^'");
        else if (ch == QLatin1Char('\n'))
            escaped += QStringLiteral("^n");
        else
            escaped += ch;
    }
    // For example, a"b goes out as "a^'b".
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// A label taken apart: "Phone (cell, Oma)" is "Phone" with two types.
std::pair<QString, QStringList> LabelParts(const QString& label) {
    // "Phone (cell, Oma)" has open 5; mid(7, 17 - 5 - 3) gives "cell, Oma", split into two types.
    // A label without " (" or a closing ")" is kept whole with no types.
    const qsizetype open = label.indexOf(QStringLiteral(" ("));
    if (open < 0 || !label.endsWith(QLatin1Char(')')))
        return {label, {}};
    QStringList types = label.mid(open + 2, label.size() - open - 3).split(QStringLiteral(", "));
    return {label.left(open), types};
}

void CardWriter::Extras(const std::vector<CNoteExtra>& extras) {
    for (const CNoteExtra& extra : extras) {
        const auto [word, types] = LabelParts(extra.label);
        QString name = PropertyOfLabel(word);
        // Write already takes the name prefix and suffix, the UID and the categories from these
        // extras, so writing them here would repeat them.
        if (name == u"N" || name == u"UID" || name == u"CATEGORIES")
            continue; // written with the card's own
        if (name == u"PHOTO" && !extra.value.contains(QStringLiteral("://")))
            name.clear(); // a picture saved beside the book, known by its path
        // An empty name, AGENT, or a value in parentheses goes out as one label-tagged line with
        // the value as escaped text.
        if (name.isEmpty() || name == u"AGENT" || extra.value.startsWith(QLatin1Char('('))) {
            // What no property carries again still goes with the card, under its label.
            Line(QStringLiteral("X-ORVANTA-EXTRA;X-ORVANTA-LABEL=") + ParamText(extra.label),
                 EscapeText(extra.value));
            continue;
        }
        QString head = name;
        // Types are lower-case words as read; anything else was a label of its own,
        // which goes out as one.
        const bool typed = std::all_of(types.begin(), types.end(), [](const QString& type) {
            return !type.isEmpty() && std::all_of(type.begin(), type.end(), [](QChar ch) {
                return (ch.isLetterOrNumber() && !ch.isUpper()) || ch == QLatin1Char('-');
            });
        });
        QString label;
        if (typed && !types.isEmpty()) {
            QStringList kinds;
            for (const QString& type : types)
                kinds << (V4() ? type : type.toUpper());
            head += QStringLiteral(";TYPE=") + kinds.join(QLatin1Char(','));
        } else if (!typed) {
            // Counted per card, so each item group number is unique within its card.
            ++items_;
            head = QStringLiteral("item%1.").arg(items_) + head;
            label = types.join(QStringLiteral(", "));
        }
        QString value;
        if (name == u"ADR") {
            // The note's "; "-joined parts, padded to five and cut at five, fill street to
            // country; the leading ";;" leaves PO box and extended address empty. An escaped "\;"
            // is unescaped first so EscapeText does not escape it twice.
            QStringList parts = extra.value.split(QStringLiteral("; "));
            while (parts.size() < 5)
                parts << QString();
            value = QStringLiteral(";;");
            for (qsizetype i = 0; i < parts.size() && i < 5; ++i)
                value += (i == 0 ? QString() : QStringLiteral(";")) +
                         EscapeText(
                             QString(parts[i]).replace(QStringLiteral("\\;"), QStringLiteral(";")));
        } else if (name == u"PHOTO") {
            // In version 3 a PHOTO is inline data unless marked VALUE=uri; version 4 takes a URI
            // as it stands.
            if (!V4())
                head += QStringLiteral(";VALUE=uri");
            value = EscapeUri(extra.value);
        } else if (name == u"URL") {
            value = EscapeUri(extra.value);
        } else {
            value = EscapeText(extra.value);
        }
        // The note's own label, so that Orvanta reads the line back as it was.
        Line(head + QStringLiteral(";X-ORVANTA-LABEL=") + ParamText(extra.label), value);
        // The label line shares the item number just given, which ties it to the property above.
        if (!label.isEmpty())
            Line(QStringLiteral("item%1.X-ABLabel").arg(items_), EscapeText(label));
    }
}

std::string CardWriter::Write(const CEntry& entry, std::string_view groupName, int occurrence) {
    using F = CEntry::Field;
    // Each Write starts the buffer afresh and moves it out at the end.
    out_ = "BEGIN:VCARD\r\n";
    out_ += V4() ? "VERSION:4.0\r\n" : "VERSION:3.0\r\n";
    out_ += "PRODID:-//Orvanta//Orvanta 3.53//EN\r\n";

    const QString first = Field(entry, F::FirstName);
    const QString last = Field(entry, F::LastName);
    const QString company = Field(entry, F::CompanyName);
    QString full = (first + QLatin1Char(' ') + last).trimmed();
    // With neither name, FN falls back to the company; with that empty too, FN is written empty.
    if (full.isEmpty())
        full = company;
    const CNoteParts note = SplitNote(Text(codec_, entry.Get(F::Note)));
    QString prefix;
    QString suffix;
    QString uid;
    // The group name comes first, then each Categories extra split at ", "; empty names and
    // repeats are dropped, keeping the first of each.
    QStringList categories{Text(codec_, groupName).trimmed()};
    for (const CNoteExtra& extra : note.extras) {
        if (extra.label == u"Name prefix")
            prefix = extra.value;
        else if (extra.label == u"Name suffix")
            suffix = extra.value;
        else if (extra.label == QLatin1String(kUidLabel) && uid.isEmpty())
            uid = extra.value.trimmed();
        else if (extra.label == u"Categories")
            categories += extra.value.split(QStringLiteral(", "));
    }
    categories.removeAll(QString());
    categories.removeDuplicates();

    Line("FN", EscapeText(full));
    // N's five fields: last, first, an empty additional name, prefix, suffix.
    Line("N", EscapeText(last) + QLatin1Char(';') + EscapeText(first) + QStringLiteral(";;") +
                  EscapeText(prefix) + QLatin1Char(';') + EscapeText(suffix));
    Optional("ORG", EscapeText(company));

    struct Phone {
        F field;
        const char* v4;
        const char* v3;
    };
    static const Phone kPhones[] = {
        {F::WorkPhone, "TEL;TYPE=work,voice", "TEL;TYPE=WORK,VOICE"},
        {F::HomePhone, "TEL;TYPE=home,voice", "TEL;TYPE=HOME,VOICE"},
        {F::FaxNumber, "TEL;TYPE=fax", "TEL;TYPE=FAX"},
        {F::PagerNumber, "TEL;TYPE=pager", "TEL;TYPE=PAGER"},
        {F::MobilePhone, "TEL;TYPE=cell", "TEL;TYPE=CELL"},
    };
    for (const Phone& phone : kPhones)
        Optional(V4() ? phone.v4 : phone.v3, Escaped(entry, phone.field));

    const QString address[] = {Escaped(entry, F::StreetAddress), Escaped(entry, F::City),
                               Escaped(entry, F::State), Escaped(entry, F::ZipCode),
                               Escaped(entry, F::Country)};
    // Gives ";;street;city;state;zip;country", seven fields, written only when some part has text.
    QString adr = QStringLiteral(";");
    bool anyAddress = false;
    for (const QString& part : address) {
        adr += QLatin1Char(';') + part;
        anyAddress = anyAddress || !part.isEmpty();
    }
    if (anyAddress)
        Line("ADR", adr);
    Optional(V4() ? "EMAIL" : "EMAIL;TYPE=INTERNET", Escaped(entry, F::EmailAddress));
    QString url = Field(entry, F::Homepage);
    // EscapeUri does not turn breaks into \n and Line would drop them, so they become blanks.
    url.replace(QLatin1Char('\n'), QLatin1Char(' '));
    Optional("URL", EscapeUri(url));
    Optional("NOTE", EscapeText(note.text));
    Extras(note.extras);
    QStringList escaped;
    for (const QString& category : categories)
        escaped << EscapeText(category);
    Optional("CATEGORIES", escaped.join(QLatin1Char(',')));
    Photo(entry);
    // A UID read from the note is kept; otherwise one is derived, stable across exports.
    Line("UID", uid.isEmpty() ? CardUid(entry, groupName, occurrence) : uid);
    out_ += "END:VCARD\r\n";
    return std::move(out_);
}

} // namespace

std::optional<CPhoto> ReadPictureFile(const QString& path) {
    QFile file(path);
    // isFile turns away folders and paths that do not exist.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    CPhoto photo;
    photo.bytes = bytes.toStdString();
    photo.type = PhotoTypeOf(photo.bytes, path);
    return photo;
}

std::string WriteCard(const CEntry& entry, std::string_view groupName, const CWriteOptions& options,
                      int occurrence) {
    return CardWriter(options).Write(entry, groupName, occurrence);
}

std::string WriteCards(const std::vector<CCardSource>& sources, const CWriteOptions& options) {
    std::string bytes;
    std::map<QString, int> uids;
    std::size_t done = 0;
    for (const CCardSource& source : sources) {
        constexpr std::size_t kCardsBetweenChecks = 256;
        // done++ yields the count before this card, so goOn hears 0, 256, 512… before those cards;
        // a no stops before that card, returning the cards written so far.
        if (options.goOn && done++ % kCardsBetweenChecks == 0 &&
            !options.goOn(done - 1, sources.size()))
            break;
        // The map is keyed by the UID an entry would get alone: the first such entry gets
        // occurrence 1, a second with the same group and names gets 2.
        const int occurrence = ++uids[CardUid(*source.entry, *source.group)];
        bytes += WriteCard(*source.entry, *source.group, options, occurrence);
    }
    return bytes;
}

QString CardUid(const CEntry& entry, std::string_view groupName, int occurrence) {
    // Orvanta's own namespace for name-based UUIDs.
    static const QUuid kNamespace(QStringLiteral("{5f0c8b2e-6d1a-4c57-9a0e-3b7d2f4e8c61}"));
    // The group, then first name, last name and company, each after a 0x1F byte, so ("ab", "") and
    // ("a", "b") give different keys.
    std::string key(groupName);
    for (const CEntry::Field field :
         {CEntry::Field::FirstName, CEntry::Field::LastName, CEntry::Field::CompanyName}) {
        key += '\x1f';
        key += entry.Get(field);
    }
    // Occurrence 1 adds nothing, so the first of equal entries keeps the UID it would have had
    // alone.
    if (occurrence > 1)
        key += '\x1f' + std::to_string(occurrence);
    // A name-based version 5 UUID, so the same key always gives the same UID.
    const QUuid uuid =
        QUuid::createUuidV5(kNamespace, QByteArray(key.data(), qsizetype(key.size())));
    return QStringLiteral("urn:uuid:") + uuid.toString(QUuid::WithoutBraces);
}

void AppendFolded(std::string& out, std::string_view line) {
    // The first line takes 75 octets; later ones 74, plus the leading blank, also 75. A line of
    // 160 ASCII octets goes out as 75, 74 and 11.
    std::size_t limit = 75;
    while (line.size() > limit) {
        std::size_t cut = limit;
        // Back to the first byte of a UTF-8 character.
        while (cut > 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        limit = 74;
    }
    out.append(line);
    out += "\r\n";
}

QString EscapeUri(const QString& uri) {
    QString escaped;
    escaped.reserve(uri.size() + 4);
    for (qsizetype i = 0; i < uri.size(); ++i) {
        const QChar ch = uri[i];
        const QChar next = i + 1 < uri.size() ? uri[i + 1] : QChar();
        if (ch == QLatin1Char(',') ||
            (ch == QLatin1Char('\\') && QStringLiteral("\\,;:nN").contains(next) && !next.isNull()))
            escaped += QLatin1Char('\\');
        escaped += ch;
    }
    return escaped;
}

QString EscapeText(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == QLatin1Char('\\') || ch == QLatin1Char(',') || ch == QLatin1Char(';')) {
            escaped += QLatin1Char('\\');
            escaped += ch;
        } else if (ch == QLatin1Char('\r')) {
            escaped += QStringLiteral("\\n");
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (ch == QLatin1Char('\n')) {
            escaped += QStringLiteral("\\n");
        } else {
            escaped += ch;
        }
    }
    return escaped;
}

} // namespace vcard
