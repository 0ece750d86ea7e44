#include "vcard/VCardWriter.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <map>

namespace vcard {

namespace {

// Store bytes as one text, every kind of line break as LF.
QString Text(const TextCodec& codec, std::string_view bytes) {
    QString text = codec.ToUi(bytes);
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

class CardWriter {
public:
    explicit CardWriter(const CWriteOptions& options) : options_(options), codec_(options.page) {}

    void Line(const char* nameAndParams, const QString& value) {
        AppendFolded(
            out_, (QLatin1String(nameAndParams) + QLatin1Char(':') + value).toUtf8().toStdString());
    }
    // A property that is left out when the entry has nothing for it.
    void Optional(const char* nameAndParams, const QString& value) {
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

    const CWriteOptions& options_;
    TextCodec codec_;
    std::string out_;
};

void CardWriter::Photo(const CEntry& entry) {
    const QString path = Text(codec_, entry.Get(CEntry::Field::Picture));
    if (path.isEmpty())
        return;
    const std::optional<CPhoto> photo =
        options_.readPicture ? options_.readPicture(path) : ReadPictureFile(path);
    if (!photo || photo->bytes.empty())
        return;
    const std::string type = photo->type.empty() ? std::string("jpeg") : photo->type;
    const QByteArray base64 =
        QByteArray(photo->bytes.data(), qsizetype(photo->bytes.size())).toBase64();
    if (V4()) {
        AppendFolded(out_, "PHOTO:data:image/" + type + ";base64\\," + base64.toStdString());
    } else {
        QString upper = QString::fromStdString(type).toUpper();
        AppendFolded(out_,
                     "PHOTO;ENCODING=b;TYPE=" + upper.toStdString() + ":" + base64.toStdString());
    }
}

std::string CardWriter::Write(const CEntry& entry, std::string_view groupName, int occurrence) {
    using F = CEntry::Field;
    out_ = "BEGIN:VCARD\r\n";
    out_ += V4() ? "VERSION:4.0\r\n" : "VERSION:3.0\r\n";
    out_ += "PRODID:-//Orvanta//Orvanta 3.53//EN\r\n";

    const QString first = Field(entry, F::FirstName);
    const QString last = Field(entry, F::LastName);
    const QString company = Field(entry, F::CompanyName);
    QString full = (first + QLatin1Char(' ') + last).trimmed();
    if (full.isEmpty())
        full = company;
    Line("FN", EscapeText(full));
    Line("N", EscapeText(last) + QLatin1Char(';') + EscapeText(first) + QStringLiteral(";;;"));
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
    url.replace(QLatin1Char('\n'), QLatin1Char(' '));
    Optional("URL", EscapeUri(url));
    Optional("NOTE", EscapeText(Text(codec_, entry.Get(F::Note))));
    Optional("CATEGORIES", EscapeText(Text(codec_, groupName).trimmed()));
    Photo(entry);
    Line("UID", CardUid(entry, groupName, occurrence));
    out_ += "END:VCARD\r\n";
    return std::move(out_);
}

} // namespace

std::optional<CPhoto> ReadPictureFile(const QString& path) {
    QFile file(path);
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
    for (const CCardSource& source : sources) {
        const int occurrence = ++uids[CardUid(*source.entry, *source.group)];
        bytes += WriteCard(*source.entry, *source.group, options, occurrence);
    }
    return bytes;
}

QString CardUid(const CEntry& entry, std::string_view groupName, int occurrence) {
    // Orvanta's own namespace for name-based UUIDs.
    static const QUuid kNamespace(QStringLiteral("{5f0c8b2e-6d1a-4c57-9a0e-3b7d2f4e8c61}"));
    std::string key(groupName);
    for (const CEntry::Field field :
         {CEntry::Field::FirstName, CEntry::Field::LastName, CEntry::Field::CompanyName}) {
        key += '\x1f';
        key += entry.Get(field);
    }
    if (occurrence > 1)
        key += '\x1f' + std::to_string(occurrence);
    const QUuid uuid =
        QUuid::createUuidV5(kNamespace, QByteArray(key.data(), qsizetype(key.size())));
    return QStringLiteral("urn:uuid:") + uuid.toString(QUuid::WithoutBraces);
}

void AppendFolded(std::string& out, std::string_view line) {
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
