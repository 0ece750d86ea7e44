/*
 * Reads each preference by its stored name into an optional, leaving it empty when the read fails
 * for any reason, so that start-up and the dialog can each apply their own defaults. The port
 * alone is tried twice, first as a number and then as text.
 */
#include "settings/StoredPreferences.h"

#include "settings/SettingsKey.h"

namespace {

std::optional<std::uint32_t> Number(const CSettingsKey& key, const QString& name) {
    std::uint32_t value = 0;
    // Any error code, not only NotFound, counts as absent.
    if (key.ReadDword(name, value) != CSettingsKey::Success)
        return std::nullopt;
    return value;
}

std::optional<QString> Text(const CSettingsKey& key, const QString& name) {
    QString text;
    if (key.ReadString(name, text) != CSettingsKey::Success)
        return std::nullopt;
    return text;
}

} // namespace

CStoredPreferences CStoredPreferences::Read(const CSettingsKey& key) {
    CStoredPreferences stored;
    stored.background = Number(key, QStringLiteral("Color_Background"));
    stored.text = Number(key, QStringLiteral("Color_Text"));
    stored.link = Number(key, QStringLiteral("Color_Link"));
    stored.minimize = Number(key, QStringLiteral("Minimize"));
    stored.fontFace = Text(key, QStringLiteral("Font Face"));
    stored.sortMode = Number(key, QStringLiteral("Sort"));
    stored.userName = Text(key, QStringLiteral("User Name"));
    stored.email = Text(key, QStringLiteral("Email"));
    stored.smtp = Text(key, QStringLiteral("SMTP"));
    stored.signature = Text(key, QStringLiteral("Signature"));
    // Example: a stored number 465 becomes the text "465". A value that does not read as a number
    // is read as text and kept as written, for SmtpPortNumber to parse later.
    if (const auto port = Number(key, QStringLiteral("SMTP Port")))
        stored.smtpPort = QString::number(*port);
    else
        stored.smtpPort = Text(key, QStringLiteral("SMTP Port"));
    stored.feedbackAddress = Text(key, QStringLiteral("Feedback Address"));
    stored.smtpSecurity = Number(key, kSmtpSecuritySetting);
    stored.smtpLogin = Text(key, kSmtpLoginSetting);
    stored.hideRecipients = Number(key, kHideRecipientsSetting);
    return stored;
}
