/*
 * Connects handlers that strip control characters from a box each time its text changes, through
 * DropControlChars. Its second argument is false for line edits and true for plain text edits. The
 * cursor is then put back at the same place, counted in the cleaned text.
 */
#include "controls/TypedTextGuard.h"

#include "editor/TypedText.h"

#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QTextCursor>

void GuardTypedText(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        const QString clean = DropControlChars(text, false);
        if (clean == text)
            return;
        // The new position is the cleaned length of the text before the old cursor, so each
        // removed character before the cursor moves it back by one. setText fires textChanged
        // again; that second pass finds clean equal to text and returns.
        const int cursor = int(DropControlChars(text.left(edit->cursorPosition()), false).size());
        edit->setText(clean);
        edit->setCursorPosition(cursor);
    });
}

void GuardTypedText(QPlainTextEdit* edit) {
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] {
        const QString text = edit->toPlainText();
        const QString clean = DropControlChars(text, true);
        if (clean == text)
            return;
        const qsizetype cursor =
            DropControlChars(text.left(edit->textCursor().position()), true).size();
        // setPlainText fires textChanged again, and that pass returns at once because the text is
        // already clean.
        edit->setPlainText(clean);
        QTextCursor at = edit->textCursor();
        at.setPosition(int(cursor));
        edit->setTextCursor(at);
    });
}
