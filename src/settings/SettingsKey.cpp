/*
 * Stores registry-like keys as INI files in the user's config folder; the last backslash-separated
 * part of the subkey names the file. Open must succeed before any read or write, or each call
 * returns NotOpen. Every value is kept as text with a type prefix, and each write is synced at
 * once so that its status can be returned. Close, which the destructor also runs, writes the file
 * out and forgets it.
 */
#include "settings/SettingsKey.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

// Values are stored with their type, so that a read of the wrong type fails as it
// should instead of converting.
const QString kDwordPrefix = QStringLiteral("dword:");
const QString kTextPrefix = QStringLiteral("text:");

} // namespace

QString ConfigFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules say, and
    // ~/.config is used.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Orvanta");
}

QString CSettingsKey::PathFor(const QString& subkey) {
    // "A\\B" gives "B", so the file is B.conf; a subkey that ends in a backslash gives an empty
    // name, which becomes "settings".
    QString name = subkey.section(QLatin1Char('\\'), -1);
    if (name.isEmpty())
        name = QStringLiteral("settings");
    return ConfigFolder() + QLatin1Char('/') + name + QStringLiteral(".conf");
}

CSettingsKey::CSettingsKey() = default;
CSettingsKey::~CSettingsKey() {
    Close();
}

int CSettingsKey::Open(Root, const QString& subkey) {
    // Reopening first closes and writes out any file already open.
    Close();
    const QString path = PathFor(subkey);
    // A config folder that cannot be created is reported as AccessDenied.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return AccessDenied;
    settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
    if (settings_->status() != QSettings::NoError) {
        settings_.reset();
        return InvalidData;
    }
    name_ = subkey;
    return Success;
}

void CSettingsKey::Close() {
    if (settings_)
        settings_->sync();
    settings_.reset();
    name_.clear();
}

int CSettingsKey::ReadDword(const QString& name, std::uint32_t& value) const {
    if (!settings_)
        return NotOpen;
    const QString stored = settings_->value(name).toString();
    // An absent value turns into empty text, which is reported as NotFound.
    if (stored.isEmpty())
        return NotFound;
    if (!stored.startsWith(kDwordPrefix))
        return InvalidData;
    bool ok = false;
    // Base 16, as WriteDword stores it: "dword:000000ff" reads as 255, and a value too large for
    // 32 bits fails.
    const uint number = stored.mid(kDwordPrefix.size()).toUInt(&ok, 16);
    if (!ok)
        return InvalidData;
    value = number;
    return Success;
}

int CSettingsKey::ReadString(const QString& name, QString& text) const {
    if (!settings_)
        return NotOpen;
    const QVariant stored = settings_->value(name);
    if (!stored.isValid())
        return NotFound;
    const QString raw = stored.toString();
    if (!raw.startsWith(kTextPrefix))
        return InvalidData;
    text = raw.mid(kTextPrefix.size());
    return Success;
}

int CSettingsKey::WriteDword(const QString& name, std::uint32_t value) {
    if (!settings_)
        return NotOpen;
    // 255 is written as "dword:000000ff"; eight hex digits hold any 32-bit value.
    settings_->setValue(name, kDwordPrefix + QString::number(value, 16).rightJustified(8, '0'));
    settings_->sync();
    return settings_->status() == QSettings::NoError ? Success : AccessDenied;
}

int CSettingsKey::WriteString(const QString& name, const QString& text) {
    if (!settings_)
        return NotOpen;
    settings_->setValue(name, kTextPrefix + text);
    settings_->sync();
    return settings_->status() == QSettings::NoError ? Success : AccessDenied;
}

int CSettingsKey::DeleteValue(const QString& name) {
    if (!settings_)
        return NotOpen;
    // Deleting a name that is not there returns NotFound and leaves the file as it is.
    if (!settings_->contains(name))
        return NotFound;
    settings_->remove(name);
    settings_->sync();
    return settings_->status() == QSettings::NoError ? Success : AccessDenied;
}
