/*
 * Reads the mail account from the current user's settings key into a CMailSettings, writes back
 * the hide-recipients choice, and builds the keyring key for a login's password. Load starts from
 * the struct's defaults and returns them unchanged when the key cannot be opened. A stored value
 * that is absent keeps its default. The port is settled after the security, so a usable stored
 * port overrides the one DefaultSmtpPort gives for that security.
 */
#include "mail/MailSettings.h"

#include "mail/ComposePlan.h"
#include "settings/SettingsKey.h"
#include "settings/SettingsValues.h"
#include "settings/StoredPreferences.h"

// The texts become UTF-8 bytes for MailboxText; the byte arrays must outlive the call, as the
// views point into them.
QString CMailSettings::SelfMailbox() const {
    const QByteArray name = userName.toUtf8();
    const QByteArray address = email.toUtf8();
    return QString::fromStdString(
        MailboxText(std::string_view(name.data(), std::size_t(name.size())),
                    std::string_view(address.data(), std::size_t(address.size()))));
}

CMailSettings CMailSettings::Load() {
    CMailSettings settings;
    CSettingsKey key;
    if (key.Open(CSettingsKey::CurrentUser, kOrvantaKey) != CSettingsKey::Success)
        return settings;
    const CStoredPreferences stored = CStoredPreferences::Read(key);
    settings.userName = stored.userName.value_or(QString());
    settings.email = stored.email.value_or(QString());
    settings.server = stored.smtp.value_or(QString());
    settings.signature = stored.signature.value_or(QString());
    settings.feedbackAddress = stored.feedbackAddress.value_or(QString());
    // A file from before there was a choice speaks the plain conversation it always did.
    if (stored.smtpSecurity) {
        const auto security = SmtpSecurityFromNumber(*stored.smtpSecurity);
        // A number that maps to no security marks the setting invalid and falls back to None.
        settings.securityValid = security.has_value();
        settings.security = security.value_or(SmtpSecurity::None);
    }
    // Set after the security, so the default follows the chosen security unless a valid stored
    // port replaces it below.
    settings.port = DefaultSmtpPort(settings.security);
    settings.login = stored.smtpLogin.value_or(QString()).trimmed();
    settings.hideRecipients = stored.hideRecipients.value_or(0) == 1;
    if (stored.smtpPort) {
        const std::uint16_t port = SmtpPortNumber(*stored.smtpPort);
        // SmtpPortNumber gives 0 for anything unusable; the default port then stays.
        settings.portValid = port != 0;
        if (port != 0)
            settings.port = port;
    }
    return settings;
}

void CMailSettings::StoreHideRecipients(bool hide) {
    CSettingsKey key;
    if (key.Open(CSettingsKey::CurrentUser, kOrvantaKey) == CSettingsKey::Success)
        key.WriteDword(kHideRecipientsSetting, hide ? 1 : 0);
}

QString SmtpSecretKey(const QString& login, const QString& server) {
    // Host names do not care for case; the user name is the server's to judge.
    return QStringLiteral("smtp:") + login.trimmed() + QLatin1Char('@') +
           server.trimmed().toLower();
}
