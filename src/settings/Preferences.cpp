/*
 * Fills the start-up preferences from the stored settings and writes the sort mode back on its
 * own. LoadPreferences opens the key, Read lays whatever values are stored over the defaults, and
 * the colour rule runs last on the merged result.
 */
#include "settings/Preferences.h"

#include "settings/SettingsKey.h"
#include "settings/StoredPreferences.h"

void CPreferences::Read(const CSettingsKey& key) {
    const CStoredPreferences stored = CStoredPreferences::Read(key);
    // value_or keeps the field's current value, which is the default in a fresh object, when the
    // stored one is absent.
    background = stored.background.value_or(background);
    text = stored.text.value_or(text);
    link = stored.link.value_or(link);
    if (stored.minimize)
        minimize = *stored.minimize != 0;
    fontFace = stored.fontFace.value_or(fontFace);
    if (stored.sortMode)
        sortMode = int(*stored.sortMode);
    ApplyColourRule();
}

void CPreferences::ApplyColourRule() {
    ::ApplyColourRule(background, text, link);
}

void ApplyColourRule(std::uint32_t& background, std::uint32_t& text, std::uint32_t& link) {
    // Only an exact match on all three counts, so white, white and black stays as stored.
    const bool allWhite = background == 0xFFFFFF && text == 0xFFFFFF && link == 0xFFFFFF;
    const bool allBlack = background == 0 && text == 0 && link == 0;
    if (allWhite || allBlack) {
        background = CPreferences::kDefaultBackground;
        text = CPreferences::kDefaultText;
        link = CPreferences::kDefaultLink;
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
