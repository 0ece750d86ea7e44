#pragma once

#include <optional>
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

// Why the text is not one e-mail address (no "@", blanks inside, a second address,
// angle brackets or quotes that belong to a name), or nothing when it is one. Where
// mail goes is decided by this text alone, so anything that could carry a second
// address is refused rather than guessed at. Control bytes are left to the check
// for what must not reach the wire, which names them.
std::optional<std::string> AddressProblem(std::string_view address);
