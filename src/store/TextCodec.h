#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

// The store keeps texts as the bytes of the data file. The user interface converts
// at its edge, only through this class: UTF-8 normally, Windows-1252 for a file
// written on the old platform (one that is not valid UTF-8), so that such a file is
// shown correctly and written back in its own code page.
enum class CodePage { Utf8, Windows1252 };

// The length of the well-formed UTF-8 sequence at bytes[i] and its code point; 0
// when the bytes there are not one (ASCII bytes included).
std::size_t DecodeUtf8(std::string_view bytes, std::size_t i, char32_t& cp);
bool IsValidUtf8(std::string_view bytes);
// True when no byte is beyond ASCII.
bool IsAscii(std::string_view bytes);

// Case of the ASCII letters only; every other byte stays as it is.
constexpr char AsciiUpper(char ch) {
    return ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch;
}
constexpr char AsciiLower(char ch) {
    return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch;
}

// IsValidUtf8 fed 64 bytes at a time, for a pass over a file that looks at every
// block anyway: only the bytes with the high bit set need looking at.
class CUtf8Check {
public:
    explicit CUtf8Check(std::string_view bytes) : bytes_(bytes) {}
    // Checks the block at offset block, whose high-bit bytes are the bits of high;
    // blocks come in order. False from the first ill-formed sequence on.
    bool Feed(std::size_t block, std::uint64_t high);
    bool Valid() const { return valid_; }

private:
    std::string_view bytes_;
    std::size_t checked_ = 0; // bytes before this belong to sequences already checked
    bool valid_ = true;
};
// The bytes as valid UTF-8: well-formed sequences as they are, every other byte read
// as the Windows-1252 character it stands for. Valid UTF-8 comes back unchanged.
std::string ToValidUtf8(std::string_view bytes);

// The code page a data file is written in, judged from its bytes.
CodePage DetectCodePage(std::string_view bytes);

class TextCodec {
public:
    explicit TextCodec(CodePage page = CodePage::Utf8) : page_(page) {}
    CodePage Page() const { return page_; }

    // Store bytes to text for display. A multi-line text's CR LF becomes LF.
    QString ToUi(std::string_view bytes) const;
    // Text from a widget to store bytes. LF becomes CR LF; characters the code page
    // lacks become '?'.
    std::string FromUi(const QString& text) const;
    // The characters of text that the code page has no place for, each once, in the
    // order they first occur; FromUi would store them as '?'.
    QString Unstorable(const QString& text) const;

private:
    CodePage page_;
};
