/*
 * Builds a modal dialog with three masked boxes (old, new and confirmation) in a labelled grid,
 * above OK and Cancel. OK passes the three texts to the caller's change function and shows each
 * message it returns through the prompter. The dialog closes only when the outcome is marked done.
 * When the book has no password, the old box and its label are disabled and focus starts on the
 * new box instead.
 */
#include "app/PasswordSetupDlg.h"

#include "controls/ControlId.h"
#include "controls/DialogButtons.h"
#include "controls/TextBox.h"
#include "controls/TypedTextGuard.h"
#include "platform/Prompter.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QLineEdit* NewPasswordBox(QWidget* parent, int id) {
    QLineEdit* edit = controls::Named(controls::NewTextBox(parent), id);
    edit->setEchoMode(QLineEdit::Password);
    // The file's delimiters are control bytes: what is typed is what is kept.
    GuardTypedText(edit);
    return edit;
}

} // namespace

CPasswordSetupDlg::CPasswordSetupDlg(bool hasPassword, Change change, platform::Prompter& prompter,
                                     QWidget* parent)
    : QDialog(parent), change_(std::move(change)), prompter_(prompter) {
    controls::Named(this, kIdDialog);
    setWindowTitle(QStringLiteral("Password Setup"));
    setModal(true);

    auto* group = new QGroupBox(QStringLiteral("Password"), this);
    old_ = NewPasswordBox(group, kIdOld);
    new_ = NewPasswordBox(group, kIdNew);
    confirm_ = NewPasswordBox(group, kIdConfirm);
    auto* oldLabel =
        controls::Named(new QLabel(QStringLiteral("&Old Password"), group), kIdOldLabel);
    oldLabel->setBuddy(old_);
    auto* newLabel = new QLabel(QStringLiteral("&New Password"), group);
    newLabel->setBuddy(new_);
    auto* confirmLabel = new QLabel(QStringLiteral("&Confirm New Password"), group);
    confirmLabel->setBuddy(confirm_);
    auto* hint = new QLabel(QStringLiteral("Leave New Password and Confirm New Password\n"
                                           "blank to disable password protection."),
                            group);
    // A disabled box is never filled, so without a password change_ receives an empty old text.
    oldLabel->setEnabled(hasPassword);
    old_->setEnabled(hasPassword);

    auto* fields = new QGridLayout(group);
    fields->addWidget(oldLabel, 0, 0);
    fields->addWidget(old_, 0, 1);
    fields->addWidget(newLabel, 1, 0);
    fields->addWidget(new_, 1, 1);
    fields->addWidget(confirmLabel, 2, 0);
    fields->addWidget(confirm_, 2, 1);
    fields->addWidget(hint, 3, 0, 1, 2);
    fields->setColumnStretch(1, 1);
    fields->setVerticalSpacing(8);

    QDialogButtonBox* buttons = controls::NewOkCancel(*this, kIdOk, kIdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    // SetFixedSize pins the dialog to its layout's size hint so it cannot be resized; the minimum
    // width on the new box is what widens the whole field column.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    new_->setMinimumWidth(160);
    (hasPassword ? old_ : new_)->setFocus();
}

void CPasswordSetupDlg::accept() {
    // The change runs again on every OK press. Its messages are shown whether or not it succeeded,
    // so a success can also report something before the dialog closes.
    const CCommandOutcome outcome = change_(old_->text(), new_->text(), confirm_->text());
    for (const platform::MessageBox& box : outcome.messages)
        prompter_.Message(box);
    if (outcome.done)
        QDialog::accept();
}
