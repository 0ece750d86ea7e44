/*
 * Keeps integer window state in an INI file and creates its folder first so that the first write
 * can succeed. Every key goes through Key(), which puts it in one section and lowercases it.
 * Values are stored as decimal text and parsed back on reading.
 */
#include "settings/Profile.h"

#include "settings/SettingsKey.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

QString Key(const QString& key) {
    return QStringLiteral("Orvanta/") + key.toLower();
}

} // namespace

QString CProfile::DefaultPath() {
    return ConfigFolder() + QStringLiteral("/Orvanta.ini");
}

CProfile::CProfile() : CProfile(DefaultPath()) {}

CProfile::CProfile(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

CProfile::~CProfile() = default;

int CProfile::ReadInt(const QString& key, int defaultValue) const {
    bool ok = false;
    // A missing key gives empty text, which fails toInt just as non-numeric text does, so both
    // return defaultValue.
    const int value = settings_->value(Key(key)).toString().toInt(&ok);
    return ok ? value : defaultValue;
}

bool CProfile::WriteInt(const QString& key, int value) {
    settings_->setValue(Key(key), QString::number(value));
    // sync writes the file at once, so status() reports the result of this write.
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

bool CProfile::Contains(const QString& key) const {
    return settings_->contains(Key(key));
}
