#pragma once

#include "mail/SmtpSecurity.h"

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
    std::uint16_t port = kDefaultPort; // "SMTP Port"; without one, security's own
    // False when "SMTP Port" holds something that is not a port number.
    bool portValid = true;
    SmtpSecurity security = SmtpSecurity::None; // "SMTP Security"; none when absent
    // False when "SMTP Security" holds a number that names no security.
    bool securityValid = true;
    QString login; // "SMTP Login": the user name to log in with; empty: no login
    // "Hide Recipients": "To All (at once)" puts the group in the envelope only.
    bool hideRecipients = false;
    // Certificates (PEM) trusted instead of the system's store. Never read from the
    // settings: only tests set it, to trust a CA of their own.
    QString trustedCertificates;

    // The user as a sender or recipient: User Name <Email>, the name quoted when it
    // holds a comma or another reserved character.
    QString SelfMailbox() const;

    // Absent values read as empty (the port as 25); texts of any length are read.
    static CMailSettings Load();
    // Remembers the "Hide the recipients from each other" box.
    static void StoreHideRecipients(bool hide);
};

// The key the login's password is kept under in the keyring: one per user and
// server, so that a password is never sent to a server it was not given for.
QString SmtpSecretKey(const QString& login, const QString& server);
