/*
 * Reads vCard text into cards. The raw bytes are first made UTF-8, then folded physical lines and
 * quoted-printable soft breaks are joined into logical lines, and each logical line is parsed into
 * a Property of group, name, parameters and a value still encoded. ReadCards follows BEGIN and END
 * to gather each card's properties and hands them to a CardBuilder. Build walks the properties in
 * card order: the first of each kind fills a CCard field, while later ones, unknown properties and
 * unreadable lines go to the extras as labelled lines. Each value passes transfer decoding,
 * backslash unescaping, charset decoding and line-end unifying, in that order, and problems found
 * along the way are collected in the report.
 */
#include "vcard/VCardReader.h"

#include "store/TextCodec.h"

#include <QByteArray>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <map>
#include <optional>
#include <string>

namespace vcard {

namespace {

// A copy with each byte mapped by AsciiUpper; property, parameter and encoding names are compared
// in this form, so a lower-case "begin:vcard" is still found.
std::string Upper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
    return upper;
}

// The lower-case form, used for TYPE values, media types and KIND, which are compared in lower
// case.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
    return lower;
}

// Strips only blanks and tabs from both ends, not other white space.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The parameter with which Orvanta marks a property that stands for a line of an
// entry's note, its label as the note spells it.
constexpr const char* kOwnLabel = "X-ORVANTA-LABEL";

// One parameter. A bare 2.1 parameter such as WORK becomes a TYPE with that one value, and a list
// such as TYPE=work,cell keeps each item as its own value.
struct Param {
    std::string name; // upper case
    std::vector<std::string> values;
};

// One logical line taken apart by ParseLine. The value keeps its escapes so that each property
// kind can split it at its own separators before unescaping.
struct Property {
    std::string group; // upper case, without the dot
    std::string name;  // upper case
    std::vector<Param> params;
    std::string value; // as written, escapes and transfer encoding still in
};

// The position of the first c outside double quotes, or npos.
std::size_t FindUnquoted(std::string_view text, char c, std::size_t from = 0) {
    // A double quote opens or closes a quoted run, so a ':' or ';' inside a quoted parameter value
    // is passed over; a quote left open hides everything after it, and npos comes back.
    bool quoted = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == c && !quoted)
            return i;
    }
    return std::string_view::npos;
}

// Always gives at least one part: an empty text gives one empty part, and "a;;b" gives "a", "" and
// "b".
std::vector<std::string_view> SplitUnquoted(std::string_view text, char c) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = FindUnquoted(text, c, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// A parameter value without its quotes, with the ^ escapes of RFC 6868 read.
std::string ParamValue(std::string_view raw) {
    // Quotes come off only when both ends have one. ^n or ^N gives a line break, ^^ a caret and ^'
    // a double quote; a caret before anything else, or one in last place, is kept.
    raw = Trim(raw);
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"')
        raw = raw.substr(1, raw.size() - 2);
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '^' && i + 1 < raw.size()) {
            const char next = raw[i + 1];
            if (next == 'n' || next == 'N') {
                value += '\n';
                ++i;
                continue;
            }
            if (next == '^' || next == '\'') {
                value += next == '^' ? '^' : '"';
                ++i;
                continue;
            }
        }
        value += raw[i];
    }
    return value;
}

// Letters, digits, '-' and '_'. ParseLine turns away a name with any other character, and
// ReadCards then keeps that line as unreadable.
bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// Splits at the first unquoted colon: the value follows it, and the name and its ';'-separated
// parameters come before it. "item1.TEL" gives group ITEM1 and name TEL, the group being
// everything before the last dot. A line with no colon, or with an empty or ill-formed name, gives
// nullopt.
std::optional<Property> ParseLine(std::string_view line) {
    const std::size_t colon = FindUnquoted(line, ':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    Property property;
    property.value = std::string(line.substr(colon + 1));
    const std::vector<std::string_view> head = SplitUnquoted(line.substr(0, colon), ';');
    std::string_view name = Trim(head.front());
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
        property.group = Upper(name.substr(0, dot));
        name = name.substr(dot + 1);
    }
    if (name.empty() || !std::all_of(name.begin(), name.end(), IsNameChar))
        return std::nullopt;
    property.name = Upper(name);
    for (std::size_t i = 1; i < head.size(); ++i) {
        const std::string_view piece = Trim(head[i]);
        // Empty pieces, as in "TEL;;CELL:...", are passed over.
        if (piece.empty())
            continue;
        Param param;
        const std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos) {
            // A bare 2.1 parameter: an encoding, or else a type.
            const std::string upper = Upper(piece);
            const bool encoding = upper == "QUOTED-PRINTABLE" || upper == "BASE64" ||
                                  upper == "8BIT" || upper == "7BIT" || upper == "B";
            param.name = encoding ? "ENCODING" : "TYPE";
            // The bare value keeps its case; FirstParam's callers upper-case it and Types
            // lower-cases it.
            param.values.push_back(std::string(piece));
        } else {
            param.name = Upper(Trim(piece.substr(0, equals)));
            // Each item between unquoted commas becomes its own value, unquoted and with its caret
            // escapes read.
            for (const std::string_view value : SplitUnquoted(piece.substr(equals + 1), ','))
                param.values.push_back(ParamValue(value));
        }
        property.params.push_back(std::move(param));
    }
    return property;
}

// The first value of the first parameter of that name that has any value. The name must be given
// in upper case, as ParseLine stores it. Null when there is none.
const std::string* FirstParam(const Property& property, std::string_view name) {
    for (const Param& param : property.params) {
        if (param.name == name && !param.values.empty())
            return &param.values.front();
    }
    return nullptr;
}

// Every TYPE value, lower case.
std::vector<std::string> Types(const Property& property) {
    // Example: TYPE="work,voice";TYPE=pref gives "work", "voice" and "pref"; empty items are
    // dropped.
    std::vector<std::string> types;
    for (const Param& param : property.params) {
        if (param.name != "TYPE")
            continue;
        for (const std::string& value : param.values) {
            // "work,voice" quoted as one value in 4.0.
            for (std::string_view part : SplitUnquoted(value, ','))
                if (!Trim(part).empty())
                    types.push_back(Lower(Trim(part)));
        }
    }
    return types;
}

// Judges only the head before the first unquoted colon, so a value that merely contains the word
// does not count. A line with no colon has an empty head and is not quoted-printable.
bool IsQuotedPrintableLine(std::string_view line) {
    const std::size_t colon = FindUnquoted(line, ':');
    const std::string head = Upper(line.substr(0, colon == std::string_view::npos ? 0 : colon));
    return head.find("QUOTED-PRINTABLE") != std::string::npos;
}

// Physical lines joined into logical ones: a line that starts with a blank or a tab
// continues the one before (the blank is the fold's), and a quoted-printable value
// ending in "=" goes on in the next line.
std::vector<std::string> LogicalLines(std::string_view text) {
    std::vector<std::string> lines;
    // Set when the last logical line ended in a quoted-printable '='. The next physical line is
    // then added whole, any leading blank included.
    bool softBreak = false;
    // Whether the logical line being built is quoted-printable, judged once from its
    // head, so that a long chain of soft breaks is not read again at every piece.
    bool quotedPrintable = false;
    bool headKnown = false; // the line's colon has been read
    std::size_t pos = 0;
    while (pos <= text.size()) {
        // A CRLF pair counts as one break, and so does a lone CR or LF. Between two lone LFs an
        // empty line is kept, and ReadCards skips it later.
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
        if (softBreak) {
            lines.back() += line;
        } else if (!lines.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            // A fold drops exactly one leading blank or tab. A head that was broken before its
            // colon is judged once the colon arrives, as headKnown records.
            lines.back() += line.substr(1);
            if (!headKnown && line.find(':') != std::string_view::npos) {
                headKnown = true;
                quotedPrintable = IsQuotedPrintableLine(lines.back());
            }
        } else if (end == text.size() && line.empty()) {
            break;
        } else {
            lines.emplace_back(line);
            headKnown = line.find(':') != std::string_view::npos;
            quotedPrintable = headKnown && IsQuotedPrintableLine(lines.back());
        }
        // Example: "NOTE;ENCODING=QUOTED-PRINTABLE:ab=" followed by "cd" joins to "...:abcd". The
        // '=' is dropped only when the head said quoted-printable, so a plain value may end in
        // '='.
        softBreak = !lines.empty() && !lines.back().empty() && lines.back().back() == '=' &&
                    quotedPrintable;
        if (softBreak)
            lines.back().pop_back();
        if (end == text.size())
            break;
    }
    return lines;
}

// A hex digit's value in either case; -1 for any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Example: "=41=" gives "A=". An '=' that is not followed by two hex digits, as at the end, is
// kept as it is; soft breaks were already joined in LogicalLines.
std::string DecodeQuotedPrintable(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
            HexDigit(text[i + 2]) >= 0) {
            bytes += char(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// Uses QByteArray::fromBase64 with its default options. The result is copied by its size, so zero
// bytes inside a picture survive.
std::string DecodeBase64(std::string_view text) {
    const QByteArray decoded =
        QByteArray::fromBase64(QByteArray(text.data(), qsizetype(text.size())));
    return std::string(decoded.constData(), std::size_t(decoded.size()));
}

// The value's bytes with the transfer encoding (quoted-printable, base64) undone.
std::string ValueBytes(const Property& property) {
    // Only the first ENCODING parameter counts. 8BIT, 7BIT and no encoding at all leave the value
    // as written, and B is read as base64.
    const std::string* encoding = FirstParam(property, "ENCODING");
    const std::string kind = encoding ? Upper(*encoding) : std::string();
    if (kind == "QUOTED-PRINTABLE")
        return DecodeQuotedPrintable(property.value);
    if (kind == "BASE64" || kind == "B")
        return DecodeBase64(property.value);
    return property.value;
}

// A given charset is tried only when some byte is outside ASCII. An unknown charset name or a
// decoding error falls through to the guess below, as does a charset given on plain ASCII.
QString Decode(std::string_view bytes, const std::string* charset) {
    if (charset != nullptr && !IsAscii(bytes)) {
        QStringDecoder decoder(charset->c_str());
        if (decoder.isValid()) {
            QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
            if (!decoder.hasError())
                return text;
        }
    }
    // Without a charset that can be trusted: UTF-8 when the bytes are, the old
    // Windows code page when they are not.
    return TextCodec(IsValidUtf8(bytes) ? CodePage::Utf8 : CodePage::Windows1252).ToUi(bytes);
}

// Backslash escapes undone: \\ \, \; and \n (either case) for a line break; any
// other backslash stays with what follows it.
std::string Unescape(std::string_view text) {
    // \: also gives a colon. Example: "a\,b\nc" gives "a,b", a line break, then "c". In "C:\temp"
    // the backslash is kept, because \t is not one of these escapes.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == '\\' || next == ',' || next == ';' || next == ':') {
                out += next;
                ++i;
                continue;
            }
            if (next == 'n' || next == 'N') {
                out += '\n';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Splits at separators that no backslash escapes; the pieces keep their escapes.
std::vector<std::string_view> SplitEscaped(std::string_view text, char separator) {
    // A backslash takes the character after it along, so "Doe;John\;Jr" splits into "Doe" and
    // "John\;Jr". There is always at least one part, and a trailing separator leaves an empty last
    // part.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The texts that are not empty, with a blank between them.
QString JoinNonEmpty(const QStringList& texts) {
    // Example: {"", "Ann", "Lee"} gives "Ann Lee"; when all are empty the result is an empty text.
    QStringList kept;
    for (const QString& text : texts)
        if (!text.isEmpty())
            kept << text;
    return kept.join(QLatin1Char(' '));
}

QString Lines(QString text) {
    // CRLF is replaced first and any lone CR after it, so "a\r\nb" gives one break, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Turns one card's properties into a CCard in a single pass. Build moves card_ out, so a builder
// serves one Build. The has flags record that a field is taken, so that a later property of the
// same kind goes to the extras instead.
class CardBuilder {
public:
    explicit CardBuilder(std::vector<Property> properties) : properties_(std::move(properties)) {
        // Each item group's label, found once: looking it up per property would read
        // the whole card again for every one.
        for (const Property& property : properties_) {
            // try_emplace keeps the first label of a group. The pointers stay valid because
            // properties_ is not changed after this.
            if (!property.group.empty() && property.name == "X-ABLABEL")
                labels_.try_emplace(property.group, &property);
        }
    }

    CCard Build();

private:
    QString Text(const Property& property) const {
        // The transfer encoding is undone on the raw bytes, escapes are read before the charset
        // decode, and line ends are unified last.
        return Lines(Decode(Unescape(ValueBytes(property)), FirstParam(property, "CHARSET")));
    }
    // The value's components (N, ADR, ORG) or list items (CATEGORIES).
    QStringList Parts(const Property& property, char separator) const {
        const std::string bytes = ValueBytes(property);
        const std::string* charset = FirstParam(property, "CHARSET");
        QStringList parts;
        // Splitting comes before unescaping, so an escaped separator stays inside its part.
        for (const std::string_view part : SplitEscaped(bytes, separator))
            parts << Lines(Decode(Unescape(part), charset));
        return parts;
    }
    // The group's X-ABLabel, without Apple's _$!<...>!$_ wrapping.
    QString Label(const Property& property) const;
    // What a line of the extras calls the property: name, then type or label.
    QString Describe(const QString& what, const Property& property) const;
    void AddExtra(const QString& label, const QString& value) {
        // A blank or empty value makes no extra; this is how an empty EMAIL or URL drops out.
        if (!value.trimmed().isEmpty())
            card_.extras.emplace_back(label, value);
    }
    void TakeName(const Property& property);
    void TakePhone(const Property& property);
    void TakeAddress(const Property& property);
    void TakePhoto(const Property& property);
    void TakeOther(const Property& property);

    std::vector<Property> properties_;
    // Each group name mapped to its X-ABLABEL property, for Label.
    std::map<std::string, const Property*> labels_;
    // Categories already taken, compared as written, so "Work" and "work" both stay.
    QSet<QString> categories_;
    CCard card_;
    // Set by the first N. The flags below mark the first FN, ORG and ADR likewise, and the first
    // non-empty EMAIL and URL.
    bool hasName_ = false;
    bool hasFullName_ = false;
    bool hasOrg_ = false;
    bool hasAddress_ = false;
    bool hasEmail_ = false;
    bool hasUrl_ = false;
};

// Example: the X-ABLABEL "_$!<Mobile>!$_" gives "Mobile", with the 4 + 4 characters of the
// wrapping cut off. A property without a group, or whose group has no label, gets an empty label.
QString CardBuilder::Label(const Property& property) const {
    if (property.group.empty())
        return {};
    const auto found = labels_.find(property.group);
    if (found == labels_.end())
        return {};
    QString label = Text(*found->second).trimmed();
    if (label.startsWith(QStringLiteral("_$!<")) && label.endsWith(QStringLiteral(">!$_")))
        label = label.mid(4, label.size() - 8);
    return label;
}

// A label replaces the types; otherwise voice, internet, pref and x400 are left out. Example:
// TEL;TYPE=work,fax gives "Phone (work, fax)", and TYPE=voice alone gives "Phone".
QString CardBuilder::Describe(const QString& what, const Property& property) const {
    QStringList kinds;
    if (const QString label = Label(property); !label.isEmpty()) {
        kinds << label;
    } else {
        for (const std::string& type : Types(property)) {
            if (type != "voice" && type != "internet" && type != "pref" && type != "x400")
                kinds << QString::fromStdString(type);
        }
    }
    return kinds.isEmpty()
               ? what
               : what + QStringLiteral(" (") + kinds.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// N's components are, in order, family name, given name, additional names, prefix and suffix. Each
// component's comma-separated values are joined with a blank. Example: "N:Doe;John;Q;Dr.;Jr."
// gives last name "Doe", first name "John Q", and the extras "Name prefix: Dr." and "Name suffix:
// Jr." at the front.
void CardBuilder::TakeName(const Property& property) {
    const std::string bytes = ValueBytes(property);
    const std::string* charset = FirstParam(property, "CHARSET");
    const std::vector<std::string_view> components = SplitEscaped(bytes, ';');
    const auto part = [&](std::size_t i) {
        if (i >= components.size())
            return QString();
        // Several values of one component are separated by commas.
        QStringList values;
        for (const std::string_view value : SplitEscaped(components[i], ','))
            values << Lines(Decode(Unescape(value), charset)).trimmed();
        return JoinNonEmpty(values);
    };
    if (hasName_) {
        // A second N goes whole into one "Name" extra, in reading order: "Dr. John Q Doe Jr.".
        AddExtra(QStringLiteral("Name"),
                 JoinNonEmpty({part(3), part(1), part(2), part(0), part(4)}));
        return;
    }
    hasName_ = true;
    card_.lastName = part(0);
    card_.firstName = JoinNonEmpty({part(1), part(2)});
    // First among the extras wherever N stands, as a card written again puts N first.
    std::size_t at = 0;
    // at counts only what was placed, so a suffix without a prefix takes the first place.
    for (const auto& [label, text] : {std::pair{QStringLiteral("Name prefix"), part(3)},
                                      std::pair{QStringLiteral("Name suffix"), part(4)}}) {
        if (!text.trimmed().isEmpty())
            card_.extras.emplace(card_.extras.begin() + std::ptrdiff_t(at++), label, text);
    }
}

void CardBuilder::TakePhone(const Property& property) {
    QString number = Text(property);
    // Controls would hide the URI's scheme; the entry drops them anyway.
    number.removeIf([](QChar ch) { return ch.unicode() < 0x20 || ch.unicode() == 0x7F; });
    number = number.trimmed();
    // A 4.0 number may be a tel: URI, with VALUE=uri or, as some writers leave it,
    // without.
    while (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        number = number.mid(4).trimmed();
    // By now controls are removed and "tel:" is taken off, as often as it repeats; an empty number
    // makes nothing.
    if (number.isEmpty())
        return;
    std::vector<std::string> kinds = Types(property);
    const QString label = Label(property).toLower();
    const auto has = [&](std::string_view kind) {
        return std::find(kinds.begin(), kinds.end(), kind) != kinds.end() ||
               label.contains(QLatin1String(kind.data(), qsizetype(kind.size())));
    };
    // The first match wins, in this order: fax, pager, mobile, work, and home otherwise. A type
    // counts, and so does the word found anywhere in the label, so the label "Work Fax" goes to
    // the fax number. TYPE=work,cell gives the mobile phone.
    QString* slot = &card_.homePhone;
    if (has("fax"))
        slot = &card_.faxNumber;
    else if (has("pager"))
        slot = &card_.pagerNumber;
    else if (has("cell") || has("mobile") || has("iphone"))
        slot = &card_.mobilePhone;
    else if (has("work"))
        slot = &card_.workPhone;
    // Only an empty slot is filled. A second mobile number goes to the extras as "Phone (cell)",
    // or with its label instead.
    if (slot->isEmpty())
        *slot = number;
    else
        AddExtra(Describe(QStringLiteral("Phone"), property), number);
}

void CardBuilder::TakeAddress(const Property& property) {
    // ADR's components are post office box, extended address, street, city, region, postal code
    // and country. A short ADR is padded so that parts[6] is always there.
    QStringList parts = Parts(property, ';');
    while (parts.size() < 7)
        parts << QString();
    for (QString& part : parts)
        part = part.trimmed();
    // Street, extended address (a flat, a building) and post office box: one line.
    QStringList street;
    // Example: "ADR:PO Box 5;Flat 2;1 Main St;Town;;12345;" gives the street "1 Main St, Flat 2,
    // PO Box 5", the city "Town" and the code "12345".
    for (const int i : {2, 1, 0}) {
        for (const QString& line : parts[i].split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            street << line.trimmed();
    }
    const std::string* own = FirstParam(property, kOwnLabel);
    // A marked ADR never fills the fields or sets hasAddress_, so a plain ADR after it still can.
    if (hasAddress_ || own != nullptr) {
        // Street, city, region, code and country, so that the address goes out again
        // in its parts.
        // One Orvanta wrote holds the street as the note had it, lines and all.
        QStringList all{own ? parts[2] : street.join(QStringLiteral(", "))};
        for (int i = 3; i < 7; ++i)
            all << parts[i];
        for (QString& part : all)
            part.replace(QLatin1Char(';'), QStringLiteral("\\;"));
        // Only empty parts at the end are dropped, and an inner one keeps its place: ";;2 Side
        // Rd;City;;999;" gives "2 Side Rd; City; ; 999".
        while (!all.isEmpty() && all.back().isEmpty())
            all.removeLast();
        AddExtra(own ? QString::fromUtf8(own->c_str())
                     : Describe(QStringLiteral("Address"), property),
                 all.join(QStringLiteral("; ")));
        return;
    }
    hasAddress_ = true;
    card_.streetAddress = street.join(QStringLiteral(", "));
    card_.city = parts[3];
    card_.state = parts[4];
    card_.zipCode = parts[5];
    card_.country = parts[6];
    QStringList rest;
    // Components past the seventh, which no field holds, become an "Address" extra.
    for (int i = 7; i < parts.size(); ++i)
        if (!parts[i].isEmpty())
            rest << parts[i];
    if (!rest.isEmpty())
        AddExtra(QStringLiteral("Address"), rest.join(QStringLiteral(", ")));
}

void CardBuilder::TakePhoto(const Property& property) {
    // The type comes from TYPE, then from MEDIATYPE, then from a data: URI's media type, each
    // overriding the one before. The bytes' own signature beats all of them below.
    const std::string* value = FirstParam(property, "VALUE");
    const std::string* encoding = FirstParam(property, "ENCODING");
    std::string type;
    if (const std::string* given = FirstParam(property, "TYPE"))
        type = Lower(*given);
    if (const std::string* media = FirstParam(property, "MEDIATYPE"))
        type = Lower(*media);
    const std::string_view raw = Trim(property.value);
    CPhoto photo;
    // There are four ways in: base64 named by ENCODING; a data: URI, base64 or percent-encoded; a
    // link (VALUE other than BINARY, or "://" in the value), kept as a "Photo" extra and not
    // fetched; otherwise the value is read as bare base64.
    if (encoding != nullptr && (Upper(*encoding) == "B" || Upper(*encoding) == "BASE64")) {
        photo.bytes = ValueBytes(property);
    } else if (raw.size() > 5 && Lower(raw.substr(0, 5)) == "data:") {
        const std::size_t comma = raw.find(',');
        const std::string_view meta =
            raw.substr(5, comma == std::string_view::npos ? 0 : comma - 5);
        const std::string_view data =
            comma == std::string_view::npos ? std::string_view() : raw.substr(comma + 1);
        const std::string metaLower = Lower(meta);
        type = metaLower.substr(0, metaLower.find(';'));
        if (metaLower.find(";base64") != std::string::npos) {
            photo.bytes = DecodeBase64(data);
        } else {
            const QByteArray decoded =
                QByteArray::fromPercentEncoding(QByteArray(data.data(), qsizetype(data.size())));
            photo.bytes = decoded.toStdString();
        }
    } else if (value != nullptr && Upper(*value) != "BINARY") {
        AddExtra(QStringLiteral("Photo"), Text(property).trimmed());
        return;
    } else if (raw.find("://") != std::string_view::npos) {
        AddExtra(QStringLiteral("Photo"), Text(property).trimmed());
        return;
    } else {
        photo.bytes = DecodeBase64(raw);
    }
    if (photo.bytes.empty())
        return;
    // Example: "image/jpg" becomes "jpg", and then "jpeg" when the bytes give no type of their
    // own.
    if (const std::size_t slash = type.find('/'); slash != std::string::npos)
        type = type.substr(slash + 1);
    photo.type = PhotoTypeOf(photo.bytes);
    if (photo.type.empty())
        photo.type = type == "jpg" ? "jpeg" : type;
    card_.photos.push_back(std::move(photo));
}

void CardBuilder::TakeOther(const Property& property) {
    // The label is the friendly name from PropertyLabels, or else the property's upper-case name,
    // such as "KIND".
    QString label = QString::fromStdString(property.name);
    for (const auto& [name, friendly] : PropertyLabels()) {
        if (property.name == name)
            label = QString::fromLatin1(friendly);
    }
    const std::string* encoding = FirstParam(property, "ENCODING");
    // Inline binary data is not kept; the extra gives only its decoded size, as in "Key (100 bytes
    // of inline data, not kept)".
    if (encoding != nullptr && (Upper(*encoding) == "B" || Upper(*encoding) == "BASE64")) {
        AddExtra(
            Describe(label, property),
            QStringLiteral("(%1 bytes of inline data, not kept)").arg(ValueBytes(property).size()));
        return;
    }
    AddExtra(Describe(label, property), Text(property).trimmed());
}

CCard CardBuilder::Build() {
    // One pass in card order, so the card's order decides which of two properties fills a field
    // and in what order the extras stand.
    for (const Property& property : properties_) {
        const std::string& name = property.name;
        // A line of an entry's note that Orvanta wrote as a property: back to the
        // same line, whatever field it might otherwise fill.
        if (const std::string* own = FirstParam(property, kOwnLabel);
            own != nullptr && name != "ADR" && name != "N" && name != "FN" && name != "UID") {
            // ADR, N, FN and UID go on to their own handling even when marked, and TakeAddress
            // reads the mark itself.
            AddExtra(QString::fromUtf8(own->c_str()), Text(property).trimmed());
            continue;
        }
        if (name == "UID") {
            // The first UID wins; later ones are dropped.
            if (card_.uid.isEmpty())
                card_.uid = Text(property).trimmed();
            continue;
        }
        // These lines give nothing to the card; X-ABLABEL was already read by the constructor into
        // labels_.
        if (name == "VERSION" || name == "PRODID" || name == "REV" || name == "X-ABLABEL" ||
            name == "X-ABSHOWAS" || name == "CLIENTPIDMAP" || name == "BEGIN" || name == "END") {
            continue;
        }
        if (name == "KIND") {
            // KIND individual or org gives nothing. Any other kind, such as group, is kept as an
            // extra labelled KIND.
            const std::string kind = Lower(Trim(property.value));
            if (kind != "individual" && kind != "org")
                TakeOther(property);
        } else if (name == "N") {
            TakeName(property);
        } else if (name == "FN") {
            const QString full = Text(property).trimmed();
            if (hasFullName_)
                AddExtra(QStringLiteral("Name"), full);
            else
                card_.fullName = full;
            hasFullName_ = true;
        } else if (name == "ORG") {
            // Example: "ORG:Acme;;Sales" gives "Acme, Sales": units are trimmed and empty ones
            // dropped.
            QStringList units = Parts(property, ';');
            for (QString& unit : units)
                unit = unit.trimmed();
            units.removeAll(QString());
            if (hasOrg_)
                AddExtra(QStringLiteral("Company"), units.join(QStringLiteral(", ")));
            else
                card_.companyName = units.join(QStringLiteral(", "));
            hasOrg_ = true;
        } else if (name == "TEL") {
            TakePhone(property);
        } else if (name == "ADR") {
            TakeAddress(property);
        } else if (name == "EMAIL") {
            const QString email = Text(property).trimmed();
            // An empty address goes to AddExtra, which drops it, and it does not count as the
            // first, so the next non-empty one still fills the field.
            if (hasEmail_ || email.isEmpty())
                AddExtra(Describe(QStringLiteral("E-mail"), property), email);
            else
                card_.emailAddress = email;
            hasEmail_ = hasEmail_ || !email.isEmpty();
        } else if (name == "URL") {
            const QString url = Text(property).trimmed();
            // URL follows the same rule as EMAIL.
            if (hasUrl_ || url.isEmpty())
                AddExtra(Describe(QStringLiteral("Homepage"), property), url);
            else
                card_.homepage = url;
            hasUrl_ = hasUrl_ || !url.isEmpty();
        } else if (name == "NOTE") {
            // Notes are kept untrimmed and joined with a line break; a blank one is passed over.
            const QString note = Text(property);
            if (!note.trimmed().isEmpty())
                card_.note += (card_.note.isEmpty() ? QString() : QStringLiteral("\n")) + note;
        } else if (name == "CATEGORIES") {
            // Split at unescaped commas. A duplicate, compared after trimming, is kept once, in
            // the order it first appeared.
            for (const QString& category : Parts(property, ',')) {
                const QString trimmed = category.trimmed();
                if (!trimmed.isEmpty() && !categories_.contains(trimmed)) {
                    categories_.insert(trimmed);
                    card_.categories << trimmed;
                }
            }
        } else if (name == "PHOTO") {
            TakePhoto(property);
        } else if (name == "X-UNREADABLE") {
            // The raw line that ReadCards marked as no property, kept as it came, escapes and all.
            AddExtra(QStringLiteral("Unreadable line"), QString::fromStdString(property.value));
        } else {
            TakeOther(property);
        }
    }
    // A name given only whole.
    if (!hasName_ && !card_.fullName.isEmpty() && card_.fullName != card_.companyName) {
        // This runs only when there was no N and the full name is not just the company. The split
        // is at the last blank: "Mary Ann Smith" gives first name "Mary Ann" and last name
        // "Smith", and "Cher" gives only a first name.
        const qsizetype blank = card_.fullName.lastIndexOf(QLatin1Char(' '));
        if (blank < 0) {
            card_.firstName = card_.fullName;
        } else {
            card_.firstName = card_.fullName.left(blank).trimmed();
            card_.lastName = card_.fullName.mid(blank + 1).trimmed();
        }
    }
    return std::move(card_);
}

// A text of any kind as UTF-8 bytes: UTF-16 files, which some programs write, are
// turned into UTF-8; a UTF-8 byte order mark is dropped.
std::string Normalised(std::string_view bytes) {
    const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (starts("\xEF\xBB\xBF"))
        return std::string(bytes.substr(3));
    const bool little = starts("\xFF\xFE");
    // The two mark bytes are skipped before decoding. Any other text, including UTF-8 without a
    // mark and legacy code pages, passes through as it is.
    if (little || starts("\xFE\xFF")) {
        QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        const QString text =
            decoder.decode(QByteArrayView(bytes.data() + 2, qsizetype(bytes.size() - 2)));
        return text.toUtf8().toStdString();
    }
    return std::string(bytes);
}

// Compares the trimmed, upper-cased value, so the value must be given in upper case; "vCard" then
// still matches "VCARD".
bool IsValue(const Property& property, std::string_view value) {
    return Upper(Trim(property.value)) == value;
}

} // namespace

// Works as a line-by-line state machine. inCard marks an open card, and nested counts the cards
// opened inside it, whose lines are skipped except for their FN. lineNumber counts logical lines,
// so it can fall short of the file's own line number when lines are folded.
CReadResult ReadCards(std::string_view raw, const ReadGoOn& goOn) {
    CReadResult result;
    const std::string text = Normalised(raw);
    std::vector<Property> properties;
    bool inCard = false;
    int nested = 0;
    int lineNumber = 0;
    int outside = 0;
    QString nestedName;
    // Moves the collected properties into a builder; clear then makes the moved-from vector empty
    // again for the next card.
    const auto finish = [&] {
        CardBuilder builder(std::move(properties));
        result.cards.push_back(builder.Build());
        properties.clear();
        inCard = false;
    };
    const std::vector<std::string> lines = LogicalLines(text);
    for (const std::string& line : lines) {
        constexpr int kLinesBetweenChecks = 4096;
        // goOn is asked before the first line and then every 4096 lines, with the count of lines
        // done and the total. A false answer stops reading, and the cards finished so far come
        // back.
        if (goOn && lineNumber % kLinesBetweenChecks == 0 &&
            !goOn(std::size_t(lineNumber), lines.size()))
            return result;
        ++lineNumber;
        // Blank lines are passed over everywhere, even inside a card.
        if (Trim(line).empty())
            continue;
        std::optional<Property> property = ParseLine(line);
        if (property && property->name == "BEGIN" && IsValue(*property, "VCARD")) {
            // A BEGIN inside an open card opens a nested card, not a new one.
            if (inCard)
                ++nested;
            else
                inCard = true;
            continue;
        }
        if (property && property->name == "END" && IsValue(*property, "VCARD")) {
            // Closing the last nested card leaves an AGENT property holding that card's FN, which
            // TakeOther turns into an "Agent" extra. An END with no card open is passed over.
            if (nested > 0) {
                --nested;
                if (nested == 0 && !nestedName.isEmpty()) {
                    Property agent;
                    agent.name = "AGENT";
                    agent.value = nestedName.toStdString();
                    properties.push_back(std::move(agent));
                    nestedName.clear();
                }
            } else if (inCard) {
                finish();
            }
            continue;
        }
        // Non-blank lines before the first card or between cards are only counted.
        if (!inCard) {
            ++outside;
            continue;
        }
        if (nested > 0) {
            // A card inside a card (2.1's AGENT): known by its name.
            if (property && property->name == "FN")
                nestedName = QString::fromUtf8(property->value.c_str());
            continue;
        }
        // A line that ParseLine cannot read is kept as an X-UNREADABLE property, which Build turns
        // into an "Unreadable line" extra, and it is reported by its logical line number.
        if (!property) {
            Property unreadable;
            unreadable.name = "X-UNREADABLE";
            unreadable.value = line;
            properties.push_back(std::move(unreadable));
            result.report.problems << QStringLiteral("Line %1 is not a vCard property: it is "
                                                     "kept in the note.")
                                          .arg(lineNumber);
            continue;
        }
        properties.push_back(std::move(*property));
    }
    // A card still open at the end is built from what it has.
    if (inCard) {
        finish();
        result.report.problems << QStringLiteral(
            "The last card has no END:VCARD line; it is read as far as it goes.");
    }
    // Stray lines are reported only when at least one card was read.
    if (outside > 0 && !result.cards.empty())
        result.report.problems
            << QStringLiteral("%1 lines outside the cards were passed over.").arg(outside);
    result.report.cards = int(result.cards.size());
    return result;
}

// Built once, on the first call, and shared afterwards. TakeOther compares each property's
// upper-case name with the first item of each pair.
const std::vector<std::pair<const char*, const char*>>& PropertyLabels() {
    static const std::vector<std::pair<const char*, const char*>> labels = {
        {"BDAY", "Birthday"},
        {"ANNIVERSARY", "Anniversary"},
        {"TITLE", "Title"},
        {"ROLE", "Role"},
        {"NICKNAME", "Nickname"},
        {"GENDER", "Gender"},
        {"IMPP", "Chat"},
        {"LABEL", "Address label"},
        {"TZ", "Time zone"},
        {"GEO", "Position"},
        {"LANG", "Language"},
        {"RELATED", "Related"},
        {"MAILER", "Mailer"},
        {"SOURCE", "Source"},
        {"MEMBER", "Member"},
        {"KEY", "Key"},
        {"LOGO", "Logo"},
        {"SOUND", "Sound"},
        {"X-ABDATE", "Date"},
        {"X-ABRELATEDNAMES", "Related name"},
        {"FBURL", "Free/busy"},
        {"CALURI", "Calendar"},
        {"CALADRURI", "Calendar address"},
        {"AGENT", "Agent"},
    };
    return labels;
}

// The known signatures of JPEG, BMP, PNG and GIF are checked first, then the last suffix of the
// file name, in any case; anything else gives an empty type. Example: unknown bytes with "me.JPG"
// give "jpeg", and with "me" they give nothing.
std::string PhotoTypeOf(const std::string& bytes, const QString& fileName) {
    const auto starts = [&](std::string_view mark) {
        return std::string_view(bytes).substr(0, mark.size()) == mark;
    };
    if (starts("\xFF\xD8\xFF"))
        return "jpeg";
    if (starts("BM"))
        return "bmp";
    if (starts("\x89PNG"))
        return "png";
    if (starts("GIF8"))
        return "gif";
    const QString suffix = fileName.section(QLatin1Char('.'), -1).toLower();
    if (!fileName.contains(QLatin1Char('.')))
        return {};
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "jpeg";
    if (suffix == QLatin1String("bmp") || suffix == QLatin1String("png") ||
        suffix == QLatin1String("gif"))
        return suffix.toStdString();
    return {};
}

// Example: "jpeg" gives "jpg" and "png" stays "png", while "svg+xml" or an empty type gives "bin",
// because only types made of lower-case letters and digits are used as they are.
QString PhotoExtension(const std::string& type) {
    if (type == "jpeg" || type == "jpg")
        return QStringLiteral("jpg");
    if (type.empty() || !std::all_of(type.begin(), type.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        }))
        return QStringLiteral("bin");
    return QString::fromStdString(type);
}

} // namespace vcard
