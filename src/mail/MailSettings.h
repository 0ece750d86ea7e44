#pragma once

#include <QString>
#include <cstdint>

// The mail account as the settings hold it. Read afresh each time it is needed, so a
// change in the settings dialog counts from the next window on.
struct CMailSettings {
    static constexpr std::uint16_t kDefaultPort = 25;

    QString userName;                  // "User Name"
    QString email;                     // "Email"
    QString server;                    // "SMTP"
    QString signature;                 // "Signature"
    QString feedbackAddress;           // "Feedback Address", of the form Name <address>
    std::uint16_t port = kDefaultPort; // "SMTP Port"
    // False when "SMTP Port" holds something that is not a port number.
    bool portValid = true;

    // The user as a sender or recipient: User Name <Email>, the name quoted when it
    // holds a comma or another reserved character.
    QString SelfMailbox() const;

    // Absent values read as empty (the port as 25); texts of any length are read.
    static CMailSettings Load();
};
