/*
 * Declares the Note page: a single multi-line box, numbered kIdNote, which CAddPS fills from a
 * form's note and reads back into it.
 */
#pragma once

#include "editor/EntryForm.h"

#include <QWidget>

class QPlainTextEdit;

// The Note page of the entry editor.
class CAddPP2 final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kIdPage = 110;
    static constexpr int kIdNote = 1012;

    explicit CAddPP2(QWidget* parent = nullptr);

    void Show(const CEntryForm& form);
    void Read(CEntryForm& form) const;

    QPlainTextEdit* NoteEdit() const { return note_; }

private:
    QPlainTextEdit* note_ = nullptr;
};
