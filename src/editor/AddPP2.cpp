#include "editor/AddPP2.h"

#include "controls/ControlId.h"
#include "controls/TypedTextGuard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>

CAddPP2::CAddPP2(QWidget* parent) : QWidget(parent) {
    controls::Named(this, kIdPage);
    auto* label = new QLabel(QStringLiteral("Note:"), this);
    note_ = controls::Named(new QPlainTextEdit(this), kIdNote);
    // Enter breaks the line; Tab leaves the box, as in every other box of the dialog.
    note_->setTabChangesFocus(true);
    note_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    GuardTypedText(note_);
    label->setBuddy(note_);

    auto* row = new QHBoxLayout(this);
    row->addWidget(label, 0, Qt::AlignTop);
    row->addWidget(note_, 1);
}

void CAddPP2::Show(const CEntryForm& form) {
    note_->setPlainText(form.note);
}

void CAddPP2::Read(CEntryForm& form) const {
    form.note = note_->toPlainText();
}
