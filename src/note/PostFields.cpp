#include "note/PostFields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace note {

namespace {

constexpr QChar kCaret = u'^';

} // namespace

QString JoinPostFields(const CPostFields& fields) {
    QString text;
    for (int i = 0; i < kPostFieldCount; ++i) {
        QString field = fields.Get(PostField(i));
        field.replace(kCaret, QStringLiteral("^^"));
        text += kCaret + field + kCaret + u' ';
    }
    return text;
}

CPostFields ParsePostFields(QStringView text) {
    CPostFields fields;
    qsizetype rest = 0;
    for (int i = 0; i < kPostFieldCount; ++i) {
        const qsizetype open = text.indexOf(kCaret, rest);
        if (open < 0)
            continue;
        QString field;
        qsizetype at = open + 1;
        bool closed = false;
        while (at < text.size()) {
            const QChar ch = text[at];
            if (ch != kCaret) {
                field += ch;
                ++at;
            } else if (at + 1 < text.size() && text[at + 1] == kCaret) {
                field += kCaret;
                at += 2;
            } else {
                closed = true;
                break;
            }
        }
        if (!closed)
            continue;
        fields.Set(PostField(i), field);
        rest = at + 1;
    }
    return fields;
}

QString PostFileFolder() {
    return QDir::tempPath();
}

namespace {

// A file of the main program's own making: in the folder, by the name, of this user,
// for this user's eyes only. Anything else named on the command line is left alone,
// so that a note cannot be made to show or remove another file.
bool IsPostFile(const QFileInfo& file) {
    constexpr QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                           QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    return file.isFile() && !file.isSymLink() &&
           file.absolutePath() == QFileInfo(PostFileFolder()).absoluteFilePath() &&
           file.fileName().startsWith(QLatin1String(kPostFilePrefix)) && file.isReadable() &&
           file.ownerId() == ::getuid() && !(file.permissions() & kOthers);
}

} // namespace

QString PostText(const QStringList& arguments) {
    if (arguments.size() == 2 && arguments[0] == QLatin1String(kFieldsFileOption)) {
        const QFileInfo info(arguments[1]);
        if (!IsPostFile(info))
            return {};
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(file.readAll());
        file.close();
        file.remove();
        return text;
    }
    return arguments.join(u' ');
}

} // namespace note
