#include "note/PostFields.h"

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

QString PostText(const QStringList& arguments) {
    return arguments.join(u' ');
}

} // namespace note
