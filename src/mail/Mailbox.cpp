/*
 * Renders mailboxes, detects control bytes, spells them out for messages, and says why a text is
 * not one address. AddressProblem checks in a fixed order: empty, then each byte from the left
 * against blanks, list separators and name characters, then the count and place of "@". The first
 * failing check decides the message, so "a b@c,d" reports the blank.
 */
#include "mail/Mailbox.h"

#include <cstdio>

std::string CMailbox::Render() const {
    // A bare address, with no angle brackets.
    if (DisplayName.empty())
        return Address;
    return DisplayName + " <" + Address + ">";
}

bool CMailbox::HasControlByte(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Below 0x20 covers CR, LF and tab.
        if (byte < 0x20 || byte == 0x7f)
            return true;
    }
    return false;
}

std::string VisibleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Tab, CR and LF get short escapes before the generic branch; a byte such as 0x1B becomes
        // "\x1B".
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            // Eight bytes hold the four of "\xNN" and the terminator.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(byte));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> AddressProblem(std::string_view address) {
    if (address.empty())
        return std::string("it is empty");
    for (const char c : address) {
        if (c == ' ')
            return std::string("it has a blank inside");
        if (c == ',' || c == ';')
            return std::string("it holds more than one address");
        if (c == '<' || c == '>' || c == '"' || c == '(' || c == ')' || c == '[' || c == ']' ||
            c == '\\' || c == ':')
            return std::string("it holds a character of a name or a list, not of an address");
    }
    const std::size_t at = address.find('@');
    if (at == std::string_view::npos)
        return std::string("it has no \"@\"");
    if (address.find('@', at + 1) != std::string_view::npos)
        return std::string("it holds more than one \"@\"");
    // Refuses "@host" and "user@".
    if (at == 0 || at + 1 == address.size())
        return std::string("it lacks a name before or a domain after its \"@\"");
    return std::nullopt;
}
