#include "settings/Preferences.h"

#include "settings/SettingsKey.h"

void CPreferences::Read(const CSettingsKey& key) {
    key.ReadDword(QStringLiteral("Color_Background"), background);
    key.ReadDword(QStringLiteral("Color_Text"), text);
    key.ReadDword(QStringLiteral("Color_Link"), link);
    std::uint32_t value = minimize ? 1 : 0;
    if (key.ReadDword(QStringLiteral("Minimize"), value) == CSettingsKey::Success)
        minimize = value != 0;
    key.ReadString(QStringLiteral("Font Face"), fontFace);
    value = std::uint32_t(sortMode);
    if (key.ReadDword(QStringLiteral("Sort"), value) == CSettingsKey::Success)
        sortMode = int(value);
    ApplyColourRule();
}

void CPreferences::ApplyColourRule() {
    const bool allWhite = background == 0xFFFFFF && text == 0xFFFFFF && link == 0xFFFFFF;
    const bool allBlack = background == 0 && text == 0 && link == 0;
    if (allWhite || allBlack) {
        background = kDefaultBackground;
        text = kDefaultText;
        link = kDefaultLink;
    }
}

CPreferences LoadPreferences() {
    CPreferences preferences;
    CSettingsKey key;
    if (key.Open(CSettingsKey::CurrentUser, kOrvantaKey) == CSettingsKey::Success)
        preferences.Read(key);
    return preferences;
}

void StoreSortMode(int mode) {
    CSettingsKey key;
    if (key.Open(CSettingsKey::CurrentUser, kOrvantaKey) == CSettingsKey::Success)
        key.WriteDword(QStringLiteral("Sort"), std::uint32_t(mode));
}
