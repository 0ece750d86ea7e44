/*
 * Filters typed text by UTF-16 unit, or by byte, with one control-character test shared by both.
 */
#include "editor/TypedText.h"

namespace {

bool IsControl(char16_t unit) {
    // Tab (0x09) is below 0x20 as well, so it is dropped rather than kept.
    return unit < 0x20 || unit == 0x7F;
}

bool IsLineBreak(char16_t unit) {
    return unit == u'\r' || unit == u'\n' || unit == 0x2028 || unit == 0x2029;
}

} // namespace

QString DropControlChars(const QString& text, bool keepLineBreaks) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (IsLineBreak(unit)) {
            out += keepLineBreaks ? QLatin1Char('\n') : QLatin1Char(' ');
            // A CR followed by LF yields one output character: "a\r\nb" becomes "a\nb", or "a b"
            // without keepLineBreaks.
            if (unit == u'\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (!IsControl(unit)) {
            out += QChar(unit);
        }
    }
    return out;
}

std::string DropControlBytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        if (!IsControl(static_cast<unsigned char>(byte)))
            out += byte;
    }
    return out;
}
