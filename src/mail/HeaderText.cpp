#include "mail/HeaderText.h"

#include "mail/Base64.h"
#include "store/TextCodec.h"

namespace {

constexpr std::size_t kFoldWidth = 78;

// The bytes in one encoded word: 45 give 60 base64 characters, which with
// "=?utf-8?B?" and "?=" stay under RFC 2047's 75.
constexpr std::size_t kWordBytes = 45;

// A word longer than this could not be folded onto a line SMTP accepts (998).
constexpr std::size_t kMaxWord = 900;

std::size_t LongestWord(std::string_view text) {
    std::size_t longest = 0;
    std::size_t run = 0;
    for (const char ch : text) {
        run = ch == ' ' ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

bool IsUtf8Continuation(char ch) {
    return (static_cast<unsigned char>(ch) & 0xC0) == 0x80;
}

// RFC 2045's token: printable ASCII without blanks and tspecials.
bool IsToken(std::string_view text) {
    if (text.empty())
        return false;
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte <= 0x20 || byte >= 0x7f ||
            std::string_view("()<>@,;:\\\"/[]?=").find(ch) != std::string_view::npos)
            return false;
    }
    return true;
}

// RFC 2231's attribute-char: what may stand unescaped in an extended value.
bool IsAttributeChar(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           std::string_view("!#$&+-.^_`|~").find(ch) != std::string_view::npos;
}

} // namespace

std::size_t QuoteEnd(std::string_view text, std::size_t open) {
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i;
    }
    return std::string_view::npos;
}

std::size_t FindUnquoted(std::string_view text, char ch, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == ch)
            return i;
        if (text[i] == '"') {
            const std::size_t end = QuoteEnd(text, i);
            if (end != std::string_view::npos)
                i = end;
        }
    }
    return std::string_view::npos;
}

bool IsQuotedString(std::string_view text) {
    return text.size() >= 2 && text.front() == '"' && QuoteEnd(text, 0) == text.size() - 1;
}

std::string QuotedString(std::string_view text) {
    std::string quoted = "\"";
    for (const char ch : text) {
        if (ch == '"' || ch == '\\')
            quoted += '\\';
        quoted += ch;
    }
    quoted += '"';
    return quoted;
}

bool NeedsQuotes(std::string_view displayName) {
    return displayName.find_first_of("()<>[]:;@\\,\"") != std::string_view::npos;
}

std::string EncodedWord(std::string_view text, std::string_view charset) {
    if (IsAscii(text))
        return std::string(text);
    std::string encoded = EncodeBase64Lines(text);
    // One word, so no line breaks inside it.
    std::erase(encoded, '\r');
    std::erase(encoded, '\n');
    return "=?" + std::string(charset) + "?B?" + encoded + "?=";
}

std::string EncodedWords(std::string_view text, std::string_view charset) {
    if (IsAscii(text) && LongestWord(text) <= kMaxWord)
        return std::string(text);
    std::string words;
    while (!text.empty()) {
        std::size_t cut = std::min(kWordBytes, text.size());
        while (cut > 1 && cut < text.size() && IsUtf8Continuation(text[cut]))
            --cut;
        if (!words.empty())
            words += ' ';
        // Each piece beyond ASCII or not: an ASCII piece between encoded words would
        // lose the blanks around it when the words are joined again.
        std::string encoded = EncodeBase64Lines(text.substr(0, cut));
        std::erase(encoded, '\r');
        std::erase(encoded, '\n');
        words += "=?" + std::string(charset) + "?B?" + encoded + "?=";
        text.remove_prefix(cut);
    }
    return words;
}

std::string FoldHeaderLine(std::string_view line) {
    if (line.size() <= kFoldWidth)
        return std::string(line);
    std::string out;
    out.reserve(line.size() + line.size() / 32);
    std::size_t lineStart = 0; // where the current output line starts
    // The last folding points on it: after a comma (preferred, as it keeps a mailbox
    // on one line) and before a blank.
    std::size_t comma = std::string::npos;
    std::size_t blank = std::string::npos;
    bool quoted = false;
    // Not between the field's name and its value: that fold would gain nothing.
    const std::size_t colon = line.find(": ");
    const std::size_t valueStart = colon == std::string_view::npos ? 0 : colon + 2;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        const bool inValue = i > valueStart && out.size() > lineStart;
        // Never a line of blanks only, nor a fold between two blanks.
        if (inValue && ch == ' ' && out.back() != ' ')
            blank = out.size();
        else if (inValue && !quoted && out.back() == ',' && ch != ' ')
            comma = out.size();
        out += ch;
        if (ch == '\\' && quoted && i + 1 < line.size())
            out += line[++i];
        else if (ch == '"')
            quoted = !quoted;
        if (out.size() - lineStart <= kFoldWidth)
            continue;
        const bool atComma = comma != std::string::npos;
        const std::size_t point = atComma ? comma : blank;
        if (point == std::string::npos)
            continue;
        const std::string_view fold = atComma ? "\r\n " : "\r\n";
        out.insert(point, fold);
        lineStart = point + 2;
        comma = std::string::npos;
        // A blank after the fold is still a folding point on the new line.
        blank =
            blank != std::string::npos && blank > point ? blank + fold.size() : std::string::npos;
    }
    return out;
}

std::string MimeParameter(std::string_view name, std::string_view value, std::string_view charset) {
    std::string parameter = "; " + std::string(name);
    if (IsToken(value))
        return parameter + "=" + std::string(value);
    if (IsAscii(value))
        return parameter + "=" + QuotedString(value);
    static constexpr char kHex[] = "0123456789ABCDEF";
    parameter += "*=" + std::string(charset) + "''";
    for (const char ch : value) {
        if (IsAttributeChar(ch)) {
            parameter += ch;
        } else {
            const auto byte = static_cast<unsigned char>(ch);
            parameter += '%';
            parameter += kHex[byte >> 4];
            parameter += kHex[byte & 15];
        }
    }
    return parameter;
}
