#pragma once

#include <string>
#include <string_view>

// One sender or recipient. Both texts are kept exactly as parsed, blanks included,
// because the To header shows them that way.
class CMailbox {
public:
    CMailbox() = default;
    CMailbox(std::string displayName, std::string address)
        : DisplayName(std::move(displayName)), Address(std::move(address)) {}

    // "name <address>", or the bare address when there is no name.
    std::string Render() const;

    // True when the text holds a byte that would end or split a command or header
    // line (CR, LF or any other control byte, DEL included).
    static bool HasControlByte(std::string_view text);

    std::string DisplayName;
    std::string Address;
};

// The text with its control bytes spelled out (\r, \n, \t, \xNN), so a message can
// show the user what is wrong with it.
std::string VisibleText(std::string_view text);
