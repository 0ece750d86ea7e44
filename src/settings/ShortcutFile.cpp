/*
 * Builds and writes a desktop entry. Set stores the fields and marks them pending, then calls
 * Save. Save renders them through Contents and writes the file in one step with QSaveFile,
 * clearing pending only on success. Contents quotes each Exec argument and then escapes every
 * value as a string; a single field that cannot be escaped makes the whole entry fail. StartupPath
 * gives the autostart location where the start-up entry lives.
 */
#include "settings/ShortcutFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool IsForbiddenControl(QChar c) {
    // Tab, line feed and carriage return have escapes of their own, so only the other C0 controls
    // and DEL are refused.
    const char16_t code = c.unicode();
    if (code == u'\t' || code == u'\n' || code == u'\r')
        return false;
    return code < 0x20 || code == 0x7F;
}

} // namespace

std::optional<QString> EscapeDesktopString(const QString& text) {
    // first and last bound the text without its outer blanks. For an all-blank text they meet at
    // the end, so every blank becomes \s.
    qsizetype first = 0;
    while (first < text.size() && text[first] == u' ')
        ++first;
    qsizetype last = text.size();
    while (last > first && text[last - 1] == u' ')
        --last;

    QString escaped;
    escaped.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (IsForbiddenControl(c))
            return std::nullopt;
        switch (c.unicode()) {
        case u'\\':
            escaped += QStringLiteral("\\\\");
            break;
        case u'\t':
            escaped += QStringLiteral("\\t");
            break;
        case u'\n':
            escaped += QStringLiteral("\\n");
            break;
        case u'\r':
            escaped += QStringLiteral("\\r");
            break;
        case u' ':
            // Example: "  a b " becomes "\s\sa b\s"; inner blanks stay literal.
            escaped += (i < first || i >= last) ? QStringLiteral("\\s") : QStringLiteral(" ");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString QuoteExecArgument(const QString& argument) {
    // Example: a"b%c becomes "a\"b%%c"; the string escaping applied afterwards doubles that
    // backslash as well.
    QString quoted(QLatin1Char('"'));
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += QLatin1Char('\\');
        if (c == u'%')
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

QString CShortcutFile::StartupPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME is ignored in favour of ~/.config.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart/Orvanta.desktop");
}

bool CShortcutFile::Set(const QString& shortcutPath, const QString& target,
                        const QString& workingFolder, const QString& description,
                        const QStringList& arguments, const QString& iconFile) {
    shortcutPath_ = shortcutPath;
    target_ = target;
    workingFolder_ = workingFolder;
    description_ = description;
    arguments_ = arguments;
    iconFile_ = iconFile;
    // Pending is set before the write, so a failed Save leaves it set for a later Save to retry.
    pending_ = true;
    return Save();
}

std::optional<QString> CShortcutFile::Contents() const {
    QStringList command{QuoteExecArgument(target_)};
    for (const QString& argument : arguments_)
        command << QuoteExecArgument(argument);
    // completeBaseName drops only the last suffix: "Orvanta.desktop" gives "Orvanta".
    const auto name = EscapeDesktopString(QFileInfo(shortcutPath_).completeBaseName());
    const auto comment = EscapeDesktopString(description_);
    const auto exec = EscapeDesktopString(command.join(QLatin1Char(' ')));
    const auto path = EscapeDesktopString(workingFolder_);
    const auto icon = EscapeDesktopString(iconFile_);
    if (!name || !comment || !exec || !path || !icon)
        return std::nullopt;

    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=") + *name + QLatin1Char('\n');
    // Comment, Path and Icon are left out when empty; Name, Exec and Terminal are always written.
    if (!comment->isEmpty())
        text += QStringLiteral("Comment=") + *comment + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + *exec + QLatin1Char('\n');
    if (!path->isEmpty())
        text += QStringLiteral("Path=") + *path + QLatin1Char('\n');
    if (!icon->isEmpty())
        text += QStringLiteral("Icon=") + *icon + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    return text;
}

bool CShortcutFile::Save() {
    if (!pending_)
        return true;
    const std::optional<QString> text = Contents();
    // An empty path or target fails even when the text could be built, and pending stays true.
    if (!text || shortcutPath_.isEmpty() || target_.isEmpty())
        return false;
    // The folder is made first, since the autostart folder may not exist yet.
    if (!QDir().mkpath(QFileInfo(shortcutPath_).absolutePath()))
        return false;
    QSaveFile file(shortcutPath_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text->toUtf8();
    // commit replaces the target only after a full write; on failure the old file is left as it
    // was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return false;
    pending_ = false;
    return true;
}
