#include "settings/SettingsValues.h"

#include "settings/Preferences.h"
#include "settings/SettingsKey.h"

void CSettingsValues::Read(const CSettingsKey& key) {
    key.ReadDword(QStringLiteral("Color_Background"), background);
    key.ReadDword(QStringLiteral("Color_Text"), text);
    key.ReadDword(QStringLiteral("Color_Link"), link);
    std::uint32_t startup = 0;
    if (key.ReadDword(QStringLiteral("Minimize"), startup) == CSettingsKey::Success)
        minimize = startup == 1;
    key.ReadString(QStringLiteral("Font Face"), fontFace);
    key.ReadString(QStringLiteral("User Name"), userName);
    key.ReadString(QStringLiteral("Email"), email);
    key.ReadString(QStringLiteral("SMTP"), smtp);
    key.ReadString(QStringLiteral("Signature"), signature);
    ApplyColourRule();
}

int CSettingsValues::Write(CSettingsKey& key) const {
    int first = CSettingsKey::Success;
    const auto keep = [&first](int result) {
        if (first == CSettingsKey::Success)
            first = result;
    };
    keep(key.WriteDword(QStringLiteral("Color_Background"), background));
    keep(key.WriteDword(QStringLiteral("Color_Text"), text));
    keep(key.WriteDword(QStringLiteral("Color_Link"), link));
    keep(key.WriteDword(QStringLiteral("Minimize"), minimize ? 1 : 0));
    keep(key.WriteString(QStringLiteral("Font Face"), fontFace));
    keep(key.WriteString(QStringLiteral("User Name"), userName));
    keep(key.WriteString(QStringLiteral("Email"), email));
    keep(key.WriteString(QStringLiteral("SMTP"), smtp));
    keep(key.WriteString(QStringLiteral("Signature"), signature));
    keep(key.WriteDword(QStringLiteral("Version"), kVersion));
    return first;
}

void CSettingsValues::ApplyColourRule() {
    CPreferences colours;
    colours.background = background;
    colours.text = text;
    colours.link = link;
    colours.ApplyColourRule();
    background = colours.background;
    text = colours.text;
    link = colours.link;
}

void CSettingsValues::SetDefaultColours() {
    background = CPreferences::kDefaultBackground;
    text = CPreferences::kDefaultText;
    link = CPreferences::kDefaultLink;
}

bool IsAcceptableEmail(const QString& address) {
    return address.isEmpty() || address.contains(QLatin1Char('@'));
}
