/*
 * Builds the byte-compared key that name lists sort by, in two levels: a primary text where case
 * is folded and each letter from U+00C0 to U+017F is replaced by its plain spelling, then a NUL
 * byte, then the case-folded text with its accents. UTF-8 names made only of ASCII and two-byte
 * sequences with lead bytes C3 to C5 are keyed in one byte loop over two fixed tables. Any other
 * byte, and every Windows-1252 text, restarts in SlowKey, which decodes through TextCodec and Qt's
 * case folding. Join drops the second level when it adds nothing, so a name without accents keys
 * as its folded text alone.
 */
#include "store/SortKey.h"

#include "store/TextCodec.h"

#include <QList>
#include <QString>
#include <array>

namespace {

constexpr char32_t kFirstLatin = 0xC0;
constexpr char32_t kEndLatin = 0x180;

// The plain letters of U+00C0 to U+017F (Latin-1 letters and Latin Extended-A), for
// the first level of the key; nullptr for the two signs among them.
constexpr std::array<const char*, kEndLatin - kFirstLatin> kPlainLetters = {
    "a", "a", "a",  "a",  "a", "a", "ae", "c",     "e", "e", "e", "e", "i", "i", "i",  "i",
    "d", "n", "o",  "o",  "o", "o", "o",  nullptr, "o", "u", "u", "u", "u", "y", "th", "ss",
    "a", "a", "a",  "a",  "a", "a", "ae", "c",     "e", "e", "e", "e", "i", "i", "i",  "i",
    "d", "n", "o",  "o",  "o", "o", "o",  nullptr, "o", "u", "u", "u", "u", "y", "th", "y",
    "a", "a", "a",  "a",  "a", "a", "c",  "c",     "c", "c", "c", "c", "c", "c", "d",  "d",
    "d", "d", "e",  "e",  "e", "e", "e",  "e",     "e", "e", "e", "e", "g", "g", "g",  "g",
    "g", "g", "g",  "g",  "h", "h", "h",  "h",     "i", "i", "i", "i", "i", "i", "i",  "i",
    "i", "i", "ij", "ij", "j", "j", "k",  "k",     "k", "l", "l", "l", "l", "l", "l",  "l",
    "l", "l", "l",  "n",  "n", "n", "n",  "n",     "n", "n", "n", "n", "o", "o", "o",  "o",
    "o", "o", "oe", "oe", "r", "r", "r",  "r",     "r", "r", "s", "s", "s", "s", "s",  "s",
    "s", "s", "t",  "t",  "t", "t", "t",  "t",     "u", "u", "u", "u", "u", "u", "u",  "u",
    "u", "u", "u",  "u",  "w", "w", "y",  "y",     "y", "z", "z", "z", "z", "z", "z",  "s",
};

std::string Utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// The case-folded UTF-8 of each of those letters, as full case folding gives it.
const std::array<std::string, kEndLatin - kFirstLatin>& FoldedLatin() {
    // Filled once, on first use, as a function-local static; it holds 192 entries, one for each
    // code point from kFirstLatin up to kEndLatin.
    static const auto table = [] {
        std::array<std::string, kEndLatin - kFirstLatin> folded;
        for (char32_t cp = kFirstLatin; cp < kEndLatin; ++cp)
            folded[cp - kFirstLatin] = Utf8(QString::fromUcs4(&cp, 1).toCaseFolded());
        return folded;
    }();
    return table;
}

const char* PlainLetters(char32_t cp) {
    return cp >= kFirstLatin && cp < kEndLatin ? kPlainLetters[cp - kFirstLatin] : nullptr;
}

// NUL is the lowest byte, so the primary level decides before any accent does. "Emile" keys as
// "emile" and "Émile" as "emile\0émile"; the shorter key is a prefix of the longer and sorts
// first, which puts the plain text ahead. Equal levels return the single text, which an ASCII
// name's own folded bytes also give.
std::string Join(const std::string& primary, std::string secondary) {
    if (primary == secondary)
        return secondary;
    std::string key;
    key.reserve(primary.size() + 1 + secondary.size());
    key.append(primary).append(1, '\0').append(secondary);
    return key;
}

// Any text, through full case folding of its characters.
std::string SlowKey(std::string_view text, CodePage page) {
    // ToUi also turns CR LF into LF before folding; code points outside the table keep their
    // folded form on both levels.
    const QString folded = TextCodec(page).ToUi(text).toCaseFolded();
    QString primary;
    primary.reserve(folded.size());
    for (const char32_t cp : folded.toUcs4()) {
        if (const char* plain = PlainLetters(cp))
            primary += QLatin1String(plain);
        else
            primary += QString::fromUcs4(&cp, 1);
    }
    return Join(Utf8(primary), Utf8(folded));
}

} // namespace

std::string NameSortKey(std::string_view text, CodePage page) {
    if (page != CodePage::Utf8)
        return SlowKey(text, page);
    // UTF-8 text of ASCII and the letters of the table, the usual case for names, is
    // keyed byte by byte; anything else goes the long way.
    const auto& folded = FoldedLatin();
    std::string primary;
    std::string secondary;
    primary.reserve(text.size());
    secondary.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto ch = static_cast<unsigned char>(text[i]);
        if (ch < 0x80) {
            const char lower = AsciiLower(char(ch));
            primary += lower;
            secondary += lower;
            continue;
        }
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1])
                                              : static_cast<unsigned char>(0);
        // Only C3, C4 and C5 lead into U+00C0 to U+017F; a lead byte that is the last byte sees
        // next as 0 and fails the continuation test. The whole text is then keyed again from the
        // start, so no key mixes the two paths.
        if (ch < 0xC3 || ch > 0xC5 || (next & 0xC0) != 0x80)
            return SlowKey(text, page);
        // For example, C3 89 gives (0x03 << 6) | 0x09 = 0xC9, which is index 9 into both tables;
        // the lead bytes allowed keep the index between 0 and 191.
        const char32_t cp = (char32_t(ch & 0x1F) << 6) | char32_t(next & 0x3F);
        const std::string& lower = folded[cp - kFirstLatin];
        const char* plain = PlainLetters(cp);
        primary += plain != nullptr ? std::string_view(plain) : std::string_view(lower);
        secondary += lower;
        ++i;
    }
    return Join(primary, std::move(secondary));
}
