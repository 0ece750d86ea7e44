#include "store/SearchFold.h"

#include <QChar>
#include <QList>
#include <array>
#include <memory>

namespace {

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Letters without a decomposition that people type without their stroke or as two
// letters; by their case-folded form, which the capitals fold to.
const char* PlainSpelling(char32_t cp) {
    switch (cp) {
    case 0x00DF: // ß (and ẞ, which folds to it)
        return "ss";
    case 0x00E6: // æ
        return "ae";
    case 0x00F0: // ð
    case 0x0111: // đ
        return "d";
    case 0x00F8: // ø
        return "o";
    case 0x00FE: // þ
        return "th";
    case 0x0127: // ħ
        return "h";
    case 0x0131: // ı
        return "i";
    case 0x0142: // ł
        return "l";
    case 0x0153: // œ
        return "oe";
    case 0x0167: // ŧ
        return "t";
    default:
        return nullptr;
    }
}

bool IsDroppedMark(char32_t cp) {
    const QChar::Category category = QChar::category(cp);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing;
}

void AppendFoldedLetter(std::string& out, char32_t cp) {
    if (const char* plain = PlainSpelling(cp))
        out += plain;
    else
        AppendUtf8(out, cp);
}

// Any code point the long way, through Qt's normalisation and full case folding.
void AppendSlowFold(std::string& out, char32_t cp) {
    const QString decomposed = QString::fromUcs4(&cp, 1).normalized(QString::NormalizationForm_KD);
    for (const char32_t part : decomposed.toUcs4()) {
        if (IsDroppedMark(part))
            continue;
        for (const char32_t folded : QString::fromUcs4(&part, 1).toCaseFolded().toUcs4())
            AppendFoldedLetter(out, folded);
    }
}

// Most characters beyond the table fold to themselves: ideographs, kana without
// marks, most letters of scripts without case.
bool FoldsToItself(char32_t cp) {
    return QChar::decompositionTag(cp) == QChar::NoDecomposition && QChar::toCaseFolded(cp) == cp &&
           !IsDroppedMark(cp) && PlainSpelling(cp) == nullptr;
}

constexpr char32_t kHangulFirst = 0xAC00;
constexpr char32_t kHangulCount = 11172;

void AppendHangul(std::string& out, char32_t cp) {
    // Syllables decompose by arithmetic into their letters, which fold to themselves.
    const char32_t index = cp - kHangulFirst;
    AppendUtf8(out, 0x1100 + index / 588);
    AppendUtf8(out, 0x1161 + (index % 588) / 28);
    if (index % 28 != 0)
        AppendUtf8(out, 0x11A7 + index % 28);
}

// The folded UTF-8 of every code point below U+2000 (Latin, Greek, Cyrillic and the
// other alphabets names are mostly written in, Vietnamese letters included), made
// once.
constexpr char32_t kTableEnd = 0x2000;
using FoldTable = std::array<std::string, kTableEnd>;

const FoldTable& Table() {
    static const std::unique_ptr<FoldTable> table = [] {
        auto made = std::make_unique<FoldTable>();
        for (char32_t cp = 0; cp < kTableEnd; ++cp) {
            std::string& entry = (*made)[cp];
            if (cp < 0x80)
                entry = AsciiLower(char(cp));
            else if (FoldsToItself(cp))
                AppendUtf8(entry, cp);
            else
                AppendSlowFold(entry, cp);
        }
        return made;
    }();
    return *table;
}

void AppendFoldedCodePoint(std::string& out, char32_t cp) {
    if (cp < kTableEnd)
        out += Table()[cp];
    else if (cp >= kHangulFirst && cp < kHangulFirst + kHangulCount)
        AppendHangul(out, cp);
    else if (FoldsToItself(cp))
        AppendUtf8(out, cp);
    else
        AppendSlowFold(out, cp);
}

// Windows-1252 bytes, folded to UTF-8.
const std::array<std::string, 256>& Cp1252Table() {
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> made;
        const TextCodec codec(CodePage::Windows1252);
        for (int b = 0; b < 256; ++b) {
            const QString text = codec.ToUi(std::string(1, char(b)));
            for (const char32_t cp : text.toUcs4())
                AppendFoldedCodePoint(made[std::size_t(b)], cp);
        }
        return made;
    }();
    return table;
}

} // namespace

void AppendSearchFolded(std::string& out, std::string_view bytes, CodePage page) {
    const std::size_t n = bytes.size();
    if (page == CodePage::Windows1252) {
        const auto& table = Cp1252Table();
        for (const char byte : bytes) {
            if (static_cast<unsigned char>(byte) < 0x80)
                out += AsciiLower(byte);
            else
                out += table[static_cast<unsigned char>(byte)];
        }
        return;
    }
    std::size_t i = 0;
    while (i < n) {
        // A run of ASCII in one step: the common case for names and numbers.
        std::size_t run = i;
        while (run < n && static_cast<unsigned char>(bytes[run]) < 0x80)
            ++run;
        if (run > i) {
            const std::size_t start = out.size();
            out.resize(start + (run - i));
            char* dst = out.data() + start;
            for (std::size_t k = i; k < run; ++k)
                *dst++ = AsciiLower(bytes[k]);
            i = run;
            continue;
        }
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(bytes, i, cp);
        if (length == 0) {
            out += bytes[i];
            ++i;
            continue;
        }
        AppendFoldedCodePoint(out, cp);
        i += length;
    }
}

std::string SearchFoldedUtf8(const QString& text) {
    QString crlf = text;
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray utf8 = crlf.toUtf8();
    std::string out;
    out.reserve(std::size_t(utf8.size()));
    AppendSearchFolded(out, std::string_view(utf8.constData(), std::size_t(utf8.size())),
                       CodePage::Utf8);
    return out;
}

QString FoldForSearch(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    AppendSearchFolded(out, std::string_view(utf8.constData(), std::size_t(utf8.size())),
                       CodePage::Utf8);
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}
