#include "mail/MailSettings.h"

#include "mail/ComposePlan.h"
#include "settings/SettingsKey.h"
#include "settings/SettingsValues.h"
#include "settings/StoredPreferences.h"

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
    if (stored.smtpPort) {
        const std::uint16_t port = SmtpPortNumber(*stored.smtpPort);
        settings.portValid = port != 0;
        if (port != 0)
            settings.port = port;
    }
    return settings;
}
