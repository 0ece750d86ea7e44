/*
 * Converts between the bytes a data file stores and the text Qt shows, for UTF-8 and Windows-1252,
 * and validates or repairs UTF-8. DecodeUtf8 is the single sequence check, and IsValidUtf8,
 * CUtf8Check, DetectCodePage and ToValidUtf8 all rest on it. FromCp1252 and ToCp1252 undo each
 * other over all 256 bytes through kHighControls, so a Windows-1252 text read by ToUi and written
 * by FromUi keeps its bytes. Line breaks are LF in the interface and CR LF in the store.
 */
#include "store/TextCodec.h"

#include "store/ByteScan.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// Windows-1252 bytes 0x80 to 0x9F. The five bytes the code page leaves undefined map
// to the C1 controls of the same value so that they survive a round trip.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes from 0xA0 up name the Latin-1 character of the same value, and bytes below 0x80 are ASCII,
// so only 0x80 to 0x9F need the table.
char16_t FromCp1252(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return char16_t(byte);
}

// The reverse lookup searches the 32 table entries linearly. A unit from 0x80 to 0x9F that the
// table does not hold, and anything beyond U+00FF that it lacks, including each half of a
// surrogate pair, becomes '?'.
char ToCp1252(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return char(unit);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == unit)
            return char(0x80 + i);
    }
    return '?';
}

} // namespace

// Requires i < bytes.size(), since the lead byte is read before any length check. The lead ranges
// leave out C0, C1 and F5 and above; the min test then rejects overlong forms, such as E0 80 80,
// which gives 0 below 0x800. The last test rejects surrogates, such as ED A0 80, which gives
// 0xD800, and values past U+10FFFF.
std::size_t DecodeUtf8(std::string_view bytes, std::size_t i, char32_t& cp) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
    const unsigned char lead = at(0);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((at(k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (at(k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// Each step clears the lowest set bit, visiting high-bit bytes in order. A bit below checked_ is a
// continuation byte already decoded, possibly one from the previous block. For example, E2 at
// offset 63 decodes bytes 63 to 65 and sets checked_ to 66, so the next block's bits 0 and 1 are
// skipped. A lead byte followed by ASCII fails inside DecodeUtf8, because DecodeUtf8 reads the
// whole view rather than only the block.
bool CUtf8Check::Feed(std::size_t block, std::uint64_t high) {
    for (; valid_ && high != 0; high &= high - 1) {
        const std::size_t at = block + std::size_t(std::countr_zero(high));
        if (at < checked_)
            continue;
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(bytes_, at, cp);
        valid_ = length != 0;
        checked_ = at + length;
    }
    return valid_;
}

// The loop stops at the first failing block. Empty bytes are valid, so an empty file is taken as
// UTF-8.
bool IsValidUtf8(std::string_view bytes) {
    CUtf8Check check(bytes);
    for (std::size_t block = 0; block < bytes.size() && check.Valid(); block += bytescan::kBlock)
        check.Feed(block, bytescan::HighMask(bytes.data() + block, bytes.size() - block));
    return check.Valid();
}

bool IsAscii(std::string_view bytes) {
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80)
            return false;
    }
    return true;
}

CodePage DetectCodePage(std::string_view bytes) {
    return IsValidUtf8(bytes) ? CodePage::Utf8 : CodePage::Windows1252;
}

std::string ToValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 8);
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            out += char(byte);
            ++i;
        } else if (const std::size_t length = DecodeUtf8(bytes, i, cp); length != 0) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            // A byte that starts no well-formed sequence is at least 0x80 and maps to a BMP unit
            // of at least 0x80, so two or three bytes always suffice. For example, a lone E9
            // becomes C3 A9.
            const char16_t unit = FromCp1252(byte);
            if (unit < 0x800) {
                out += char(0xC0 | (unit >> 6));
            } else {
                out += char(0xE0 | (unit >> 12));
                out += char(0x80 | ((unit >> 6) & 0x3F));
            }
            out += char(0x80 | (unit & 0x3F));
            ++i;
        }
    }
    return out;
}

QString TextCodec::ToUi(std::string_view bytes) const {
    QString text;
    if (page_ == CodePage::Utf8) {
        text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    } else {
        text.reserve(qsizetype(bytes.size()));
        for (const char byte : bytes)
            text += QChar(FromCp1252(static_cast<unsigned char>(byte)));
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

std::string TextCodec::FromUi(const QString& text) const {
    QString crlf = text;
    // CR LF is first reduced to LF, so a text that already holds CR LF does not get CR CR LF.
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (page_ == CodePage::Utf8) {
        const QByteArray utf8 = crlf.toUtf8();
        return std::string(utf8.constData(), std::size_t(utf8.size()));
    }
    std::string out;
    out.reserve(std::size_t(crlf.size()));
    // Conversion goes by UTF-16 unit, so a character outside the BMP is written as two '?'.
    for (const QChar ch : crlf)
        out += ToCp1252(ch.unicode());
    return out;
}

QString TextCodec::Unstorable(const QString& text) const {
    QString lost;
    if (page_ == CodePage::Utf8)
        return lost;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const bool pair =
            ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QString character = pair ? text.mid(i, 2) : QString(ch);
        if (pair)
            ++i;
        // A surrogate pair never fits, matching FromUi's two '?'. A '?' typed by the user fits
        // even though ToCp1252 also returns '?' for it.
        const bool fits = !pair && (ch == QLatin1Char('?') || ToCp1252(ch.unicode()) != '?');
        if (!fits && !lost.contains(character))
            lost += character;
    }
    return lost;
}
