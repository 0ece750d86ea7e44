#pragma once

#include <QString>
#include <memory>

class QSettings;

// The program's window state: integers under the section "Orvanta" of
// $XDG_CONFIG_HOME/Orvanta/Orvanta.ini. Key names ignore case ("displayx" and
// "Displayx" are one value), which INI files here do not do by themselves.
class CProfile {
public:
    CProfile();
    explicit CProfile(const QString& path);
    ~CProfile();

    int ReadInt(const QString& key, int defaultValue) const;
    bool WriteInt(const QString& key, int value);
    bool Contains(const QString& key) const;

    static QString DefaultPath();

private:
    std::unique_ptr<QSettings> settings_;
};
