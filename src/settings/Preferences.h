#pragma once

#include <QString>
#include <cstdint>

class CSettingsKey;

// The preferences the program reads at start-up, with their defaults.
struct CPreferences {
    static constexpr std::uint32_t kDefaultBackground = 0x000000;
    static constexpr std::uint32_t kDefaultText = 0xFFFFFF;
    static constexpr std::uint32_t kDefaultLink = 0x00FF00;

    std::uint32_t background = kDefaultBackground;
    std::uint32_t text = kDefaultText;
    std::uint32_t link = kDefaultLink;
    bool minimize = false;
    QString fontFace;
    int sortMode = 1;

    // Reads every value that is there; absent or unreadable values keep theirs. Then
    // the colour rule. "Minimize" is on for any stored number but 0.
    void Read(const CSettingsKey& key);
    void ApplyColourRule();
};

// The colour rule of every reader: three whites or three blacks are no scheme at all
// and give the defaults back.
void ApplyColourRule(std::uint32_t& background, std::uint32_t& text, std::uint32_t& link);

// Opens the preferences key and reads them; defaults when it cannot be opened.
CPreferences LoadPreferences();
// Writes the sort mode at once, as each sort command does.
void StoreSortMode(int mode);
