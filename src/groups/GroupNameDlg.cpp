/*
 * Builds the group-name dialog: a label and one text box above OK and Cancel, laid out at a fixed
 * size. The constructor shows the bound text converted for display and selects all of it. accept
 * converts the box's text back through the same codec into the bound string, and does so only
 * after the question about unstorable characters has been agreed to.
 */
#include "groups/GroupNameDlg.h"

#include "controls/ControlId.h"
#include "controls/DialogButtons.h"
#include "controls/TextBox.h"
#include "controls/TypedTextGuard.h"
#include "controls/UnstorableQuestion.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

CGroupNameDlg::CGroupNameDlg(std::string& text, const TextCodec& codec,
                             platform::Prompter& prompter, QWidget* parent)
    : QDialog(parent), text_(text), codec_(codec), prompter_(prompter) {
    controls::Named(this, kIdDialog);
    setWindowTitle(QStringLiteral("Add/Modify Group"));
    setModal(true);

    auto* label = new QLabel(QStringLiteral("Group name :"), this);
    edit_ = controls::Named(controls::NewTextBox(this), kIdName);
    edit_->setMinimumWidth(220);
    GuardTypedText(edit_);
    edit_->setText(codec_.ToUi(text_));
    edit_->selectAll();
    label->setBuddy(edit_);

    QDialogButtonBox* buttons = controls::NewOkCancel(*this, kIdOk, kIdCancel);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(edit_, 0, 1);
    layout->addWidget(buttons, 1, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setVerticalSpacing(10);
    // SetFixedSize holds the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    edit_->setFocus();
}

void CGroupNameDlg::accept() {
    // When the user declines, the dialog stays open and text_ keeps its old value.
    if (!AcceptUnstorable(prompter_, codec_, edit_->text()))
        return;
    text_ = codec_.FromUi(edit_->text());
    QDialog::accept();
}
