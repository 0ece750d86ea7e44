#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A desktop entry that starts a program (the freedesktop.org Desktop Entry format):
// the start-up shortcut is one in the user's autostart folder. Set() stores the
// fields and writes the file at once; Save() writes what is still pending.
class CShortcutFile {
public:
    // Fields of the entry. The entry's name is the file's base name.
    bool Set(const QString& shortcutPath, const QString& target, const QString& workingFolder,
             const QString& description, const QStringList& arguments = {},
             const QString& iconFile = {});
    // True at once when nothing is pending; otherwise writes the file in one step.
    bool Save();
    bool IsPending() const { return pending_; }

    // The whole file as it is written; nothing when a field holds a character the
    // format cannot carry (a control character other than tab, line feed and
    // carriage return).
    std::optional<QString> Contents() const;

    // $XDG_CONFIG_HOME/autostart/Orvanta.desktop, or under ~/.config.
    static QString StartupPath();

private:
    QString shortcutPath_;
    QString target_;
    QString workingFolder_;
    QString description_;
    QStringList arguments_;
    QString iconFile_;
    bool pending_ = false;
};

// A value of type string: backslash, tab, line feed and carriage return escaped, and
// blanks at either end as \s so that no reader trims them.
std::optional<QString> EscapeDesktopString(const QString& text);
// One argument of an Exec value before string escaping: in double quotes, with '"',
// '`', '$' and '\' escaped by a backslash, and '%' doubled.
QString QuoteExecArgument(const QString& argument);
