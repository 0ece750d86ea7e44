#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class CSettingsKey;

// The names of the mail values that came with encryption and login.
inline const QString kSmtpSecuritySetting = QStringLiteral("SMTP Security");
inline const QString kSmtpLoginSetting = QStringLiteral("SMTP Login");
inline const QString kHideRecipientsSetting = QStringLiteral("Hide Recipients");

// The preferences as the key holds them, each empty when it is absent or of the
// wrong type. Start-up and the settings dialog both read the key through this and put
// their own defaults on what is missing: they differ on purpose.
struct CStoredPreferences {
    std::optional<std::uint32_t> background;
    std::optional<std::uint32_t> text;
    std::optional<std::uint32_t> link;
    std::optional<std::uint32_t> minimize;
    std::optional<QString> fontFace;
    std::optional<std::uint32_t> sortMode;
    std::optional<QString> userName;
    std::optional<QString> email;
    std::optional<QString> smtp;
    std::optional<QString> signature;
    // As written: a number, or the text a hand-edited file may hold.
    std::optional<QString> smtpPort;
    std::optional<QString> feedbackAddress;
    std::optional<std::uint32_t> smtpSecurity;
    std::optional<QString> smtpLogin;
    std::optional<std::uint32_t> hideRecipients;

    static CStoredPreferences Read(const CSettingsKey& key);
};
