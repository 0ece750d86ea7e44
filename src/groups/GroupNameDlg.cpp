#include "groups/GroupNameDlg.h"

#include "controls/TextBox.h"
#include "controls/TypedTextGuard.h"
#include "controls/UnstorableQuestion.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CGroupNameDlg::CGroupNameDlg(std::string& text, const TextCodec& codec,
                             platform::Prompter& prompter, QWidget* parent)
    : QDialog(parent), text_(text), codec_(codec), prompter_(prompter) {
    setObjectName(QStringLiteral("196"));
    setWindowTitle(QStringLiteral("Add/Modify Group"));
    setModal(true);

    auto* label = new QLabel(QStringLiteral("Group name :"), this);
    edit_ = controls::NewTextBox(this);
    edit_->setObjectName(QStringLiteral("1070"));
    edit_->setMinimumWidth(220);
    GuardTypedText(edit_);
    edit_->setText(codec_.ToUi(text_));
    edit_->selectAll();
    label->setBuddy(edit_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CGroupNameDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGroupNameDlg::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(edit_, 0, 1);
    layout->addWidget(buttons, 1, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setVerticalSpacing(10);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    edit_->setFocus();
}

void CGroupNameDlg::accept() {
    if (!AcceptUnstorable(prompter_, codec_, edit_->text()))
        return;
    text_ = codec_.FromUi(edit_->text());
    QDialog::accept();
}
