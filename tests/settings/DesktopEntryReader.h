#pragma once

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// Reads a desktop entry back the way a desktop does, written from the format's rules
// and nothing else, so that a fault of the writer cannot hide in a shared helper.
namespace desktopentry {

// Values of type string: \s \n \t \r \\ and nothing else.
inline std::optional<QString> Unescape(const QString& raw) {
    QString text;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != u'\\') {
            text += raw[i];
            continue;
        }
        if (++i == raw.size())
            return std::nullopt;
        switch (raw[i].unicode()) {
        case u's':
            text += u' ';
            break;
        case u'n':
            text += u'\n';
            break;
        case u't':
            text += u'\t';
            break;
        case u'r':
            text += u'\r';
            break;
        case u'\\':
            text += u'\\';
            break;
        default:
            return std::nullopt;
        }
    }
    return text;
}

// The arguments of an unescaped Exec value. Inside double quotes a backslash may
// only escape '"', '`', '$' and '\', and those must be escaped; outside them the
// reserved characters must not appear. "%%" is a literal '%'; any other field code is refused here.
inline std::optional<QStringList> SplitExec(const QString& exec) {
    const QString reserved = QStringLiteral("\t\n\"'\\><~|&;$*?#()`");
    QStringList arguments;
    QString current;
    bool inArgument = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (c == u' ') {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else if (c == u'"') {
            inArgument = true;
            for (++i;; ++i) {
                if (i == exec.size())
                    return std::nullopt;
                if (exec[i] == u'"')
                    break;
                if (exec[i] == u'\\') {
                    if (++i == exec.size() || !QStringLiteral("\"`$\\").contains(exec[i]))
                        return std::nullopt;
                } else if (exec[i] == u'`' || exec[i] == u'$') {
                    // A shell would expand these even inside double quotes.
                    return std::nullopt;
                }
                current += exec[i];
            }
        } else if (reserved.contains(c)) {
            return std::nullopt;
        } else {
            inArgument = true;
            current += c;
        }
    }
    if (inArgument)
        arguments << current;
    for (QString& argument : arguments) {
        QString plain;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            if (argument[i] == u'%') {
                if (++i == argument.size() || argument[i] != u'%')
                    return std::nullopt;
            }
            plain += argument[i];
        }
        argument = plain;
    }
    return arguments;
}

// The keys of the [Desktop Entry] group, values still escaped; nothing when the
// file is missing or a key repeats.
inline std::optional<QMap<QString, QString>> ReadGroup(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QMap<QString, QString> keys;
    bool inGroup = false;
    for (const QString& line : lines) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inGroup || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (keys.contains(key))
            return std::nullopt;
        // Readers drop blanks around '='; the writer must escape the value's own.
        keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return keys;
}

} // namespace desktopentry
