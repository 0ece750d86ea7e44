/*
 * Asks for the data file's password in a dialog with a label, a masked text box, and Proceed and
 * Cancel buttons. OnProceed converts the typed text with toBytes and compares the result with the
 * expected bytes. A match accepts the dialog. A wrong answer changes the label and clears the box,
 * and the third wrong answer shows a message and rejects the dialog. The caller reads the dialog's
 * result to decide whether the file is shown.
 */
#include "app/PasswordDlg.h"

#include "controls/ControlId.h"
#include "controls/TextBox.h"
#include "platform/Prompter.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CPasswordDlg::CPasswordDlg(std::string expected, std::function<std::string(const QString&)> toBytes,
                           platform::Prompter& prompter, QWidget* parent)
    : QDialog(parent), expected_(std::move(expected)), toBytes_(std::move(toBytes)),
      prompter_(prompter) {
    controls::Named(this, kIdDialog);
    setWindowTitle(QStringLiteral("Orvanta"));
    label_ =
        controls::Named(new QLabel(QStringLiteral("Please enter your password"), this), kIdPrompt);
    edit_ = controls::Named(controls::NewTextBox(this), kIdPassword);
    // Password echo mode hides the typed characters on screen.
    edit_->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* proceed = controls::Named(
        buttons->addButton(QStringLiteral("&Proceed"), QDialogButtonBox::AcceptRole), kIdProceed);
    // As the default button, Proceed is pressed by Enter in the text box.
    proceed->setDefault(true);
    QPushButton* cancel = controls::Named(
        buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole), kIdCancel);
    // Proceed goes to OnProceed rather than to accept, so a wrong password leaves the dialog open.
    connect(proceed, &QPushButton::clicked, this, &CPasswordDlg::OnProceed);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
    setMinimumWidth(280);
}

void CPasswordDlg::OnProceed() {
    // The comparison uses the file's bytes, so text that converts to the same bytes counts as a
    // match.
    if (toBytes_(edit_->text()) == expected_) {
        accept();
        return;
    }
    // attempts_ counts earlier wrong answers: the first and second wrong answers raise it to 1 and
    // 2, and the third finds 2 and rejects.
    if (attempts_ >= 2) {
        platform::Tell(prompter_, QStringLiteral("Wrong password. Access denied."),
                       QStringLiteral("Orvanta"), platform::Icon::None);
        reject();
        return;
    }
    label_->setText(QStringLiteral("Incorrect. Please try again"));
    ++attempts_;
    // The box is cleared and focused, so the next try starts empty.
    edit_->clear();
    edit_->setFocus();
}
