#pragma once

#include "mail/SmtpSecurity.h"

#include <QString>
#include <cstdint>

class CSettingsKey;

// The preferences the settings dialog edits, as they travel to and from the key.
struct CSettingsValues {
    static constexpr std::uint32_t kVersion = 352;

    // Colours start white, so that a key without them gets the default scheme.
    std::uint32_t background = 0xFFFFFF;
    std::uint32_t text = 0xFFFFFF;
    std::uint32_t link = 0xFFFFFF;
    bool minimize = false;
    QString fontFace;
    QString userName;
    QString email;
    QString smtp;
    // Line breaks are CR LF, as in every stored multi-line text.
    QString signature;
    // As the box shows it; written as a number once SmtpPortNumber accepts it.
    QString smtpPort = QStringLiteral("587");
    QString feedbackAddress; // Name <address>
    // A file that names a server but no security speaks plain, as it always did; a
    // new one (no server yet) starts with STARTTLS on port 587.
    SmtpSecurity smtpSecurity = SmtpSecurity::StartTls;
    QString smtpLogin; // the user name to log in with; the password is in the keyring

    // Reads what is there (absent values keep theirs), then the colour rule. The box
    // "Minimize" is ticked only by a stored 1, unlike at start-up.
    void Read(const CSettingsKey& key);
    // Writes every value and "Version"; the first error, or success.
    int Write(CSettingsKey& key) const;
    // The colour rule of start-up (see Preferences.h).
    void ApplyColourRule();
    void SetDefaultColours();
};

// An address the settings accept: empty, or one with an "@".
bool IsAcceptableEmail(const QString& address);

// The port a text names (blanks around it allowed): 1 to 65535, or 0 when it names none.
std::uint16_t SmtpPortNumber(const QString& text);
