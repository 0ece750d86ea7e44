#pragma once

#include <cstdint>
#include <optional>

// How the connection to the mail server is protected, as the settings keep it
// ("SMTP Security", a number).
enum class SmtpSecurity : std::uint32_t {
    None = 0,     // the classic plain conversation, HELO on port 25
    StartTls = 1, // plain at first, encrypted with STARTTLS before anything else (587)
    Tls = 2,      // encrypted from the first byte (465)
};

// The port a server usually listens on for this security.
constexpr std::uint16_t DefaultSmtpPort(SmtpSecurity security) {
    switch (security) {
    case SmtpSecurity::StartTls:
        return 587;
    case SmtpSecurity::Tls:
        return 465;
    case SmtpSecurity::None:
        break;
    }
    return 25;
}

// The security a stored number names, or nothing: a number that names none is not
// taken for "none", which would send in the clear what was meant to be encrypted.
constexpr std::optional<SmtpSecurity> SmtpSecurityFromNumber(std::uint32_t number) {
    if (number > 2)
        return std::nullopt;
    return SmtpSecurity(number);
}
