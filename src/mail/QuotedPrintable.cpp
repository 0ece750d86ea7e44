/*
 * Encodes text as quoted-printable: EncodeQuotedPrintable cuts it at each CR LF pair, writes the
 * pair back as a hard break, and passes each line to EncodeLine, which emits bytes as literals or
 * "=XX" tokens and inserts soft breaks.
 */
#include "mail/QuotedPrintable.h"

namespace {

constexpr std::size_t kMaxLine = 76;
constexpr char kHex[] = "0123456789ABCDEF";

bool IsLiteral(unsigned char byte) {
    // Printable ASCII except "=" (61), which would otherwise start an escape.
    return (byte >= 33 && byte <= 60) || (byte >= 62 && byte <= 126);
}

// One source line, without its CR LF.
void EncodeLine(std::string_view line, std::string& out) {
    std::size_t column = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        char token[3];
        std::size_t length = 0;
        // A blank that ends the line is escaped, so a relay cannot strip it.
        if (IsLiteral(byte) || ((byte == ' ' || byte == '\t') && !last)) {
            token[length++] = char(byte);
        } else {
            token[length++] = '=';
            token[length++] = kHex[byte >> 4];
            token[length++] = kHex[byte & 15];
        }
        // The last token may use the whole line; any other must leave room for the
        // "=" of a soft break after it.
        const std::size_t limit = last ? kMaxLine : kMaxLine - 1;
        // At column 74, a three-byte token that is not last gives 77 > 75, so a soft break comes
        // first.
        if (column + length > limit) {
            out += "=\r\n";
            column = 0;
        }
        out.append(token, length);
        column += length;
    }
}

} // namespace

std::string EncodeQuotedPrintable(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 16);
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find("\r\n", start);
        // The text after the last CR LF; when empty, EncodeLine writes nothing.
        if (end == std::string_view::npos) {
            EncodeLine(text.substr(start), out);
            break;
        }
        EncodeLine(text.substr(start, end - start), out);
        out += "\r\n";
        start = end + 2;
    }
    return out;
}
