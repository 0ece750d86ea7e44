#include "mail/MailSettings.h"

#include "mail/ComposePlan.h"
#include "settings/SettingsKey.h"

namespace {

bool ReadPort(const CSettingsKey& key, std::uint16_t& port) {
    const QString name = QStringLiteral("SMTP Port");
    std::uint32_t number = 0;
    int result = key.ReadDword(name, number);
    if (result == CSettingsKey::NotFound)
        return true;
    if (result != CSettingsKey::Success) {
        // Hand-edited files may hold the number as text.
        QString text;
        if (key.ReadString(name, text) != CSettingsKey::Success)
            return false;
        bool ok = false;
        number = text.trimmed().toUInt(&ok);
        if (!ok)
            return false;
    }
    if (number == 0 || number > 65535)
        return false;
    port = std::uint16_t(number);
    return true;
}

} // namespace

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
    key.ReadString(QStringLiteral("User Name"), settings.userName);
    key.ReadString(QStringLiteral("Email"), settings.email);
    key.ReadString(QStringLiteral("SMTP"), settings.server);
    key.ReadString(QStringLiteral("Signature"), settings.signature);
    key.ReadString(QStringLiteral("Feedback Address"), settings.feedbackAddress);
    settings.portValid = ReadPort(key, settings.port);
    return settings;
}
