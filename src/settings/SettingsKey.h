#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class QSettings;

// Preferences of the current user, under a key such as "SOFTWARE\Orvanta". Each key
// is a settings file of its own in the user's configuration folder
// ($XDG_CONFIG_HOME/Orvanta/<last part of the key>.conf). Used the way the program
// always used it: open, read or write some values, close; nothing is cached.
class CSettingsKey {
public:
    enum Root { CurrentUser };
    // Error codes, 0 meaning success.
    enum Error { Success = 0, NotFound = 2, AccessDenied = 5, InvalidData = 13, NotOpen = 6 };

    CSettingsKey();
    ~CSettingsKey();
    CSettingsKey(const CSettingsKey&) = delete;
    CSettingsKey& operator=(const CSettingsKey&) = delete;

    // Opens the key, creating it when it does not exist.
    int Open(Root root, const QString& subkey);
    void Close();

    // On failure the output keeps its value.
    int ReadDword(const QString& name, std::uint32_t& value) const;
    int ReadString(const QString& name, QString& text) const;
    int WriteDword(const QString& name, std::uint32_t value);
    int WriteString(const QString& name, const QString& text);
    // Removes the value; NotFound when there was none.
    int DeleteValue(const QString& name);

    // The file a key lives in.
    static QString PathFor(const QString& subkey);

private:
    std::unique_ptr<QSettings> settings_;
    QString name_;
};

// The user's configuration folder for the program: $XDG_CONFIG_HOME/Orvanta, or
// ~/.config/Orvanta.
QString ConfigFolder();

// The key every preference lives under.
inline const QString kOrvantaKey = QStringLiteral("SOFTWARE\\Orvanta");
