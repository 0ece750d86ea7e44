/*
 * Prepares text for the SMTP data phase: NormalizeLineEnds makes every break CR LF, and DotStuff
 * doubles a full stop that starts a line.
 */
#include "mail/WireText.h"

std::string NormalizeLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // A CR followed by LF is one break, so the LF is skipped; "a\rb" becomes "a\r\nb".
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string DotStuff(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart && c == '.')
            out += '.';
        out += c;
        // Only LF starts a new line, so stuffing relies on the text already having CR LF breaks.
        lineStart = c == '\n';
    }
    return out;
}
