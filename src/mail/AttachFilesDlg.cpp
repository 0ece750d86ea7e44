/*
 * A modal editor for a list of file paths. The list widget holds the only state. It starts from
 * the constructor's paths, grows through OnAddFile and the prompter's open-file dialog, and
 * shrinks through OnRemoveFile. Paths reads it back row by row for the caller after OK.
 */
#include "mail/AttachFilesDlg.h"

#include "controls/ControlId.h"
#include "platform/Prompter.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CAttachFilesDlg::CAttachFilesDlg(const QStringList& paths, platform::Prompter& prompter,
                                 QWidget* parent)
    : QDialog(parent), prompter_(prompter) {
    controls::Named(this, kIdDialog);
    setWindowTitle(QStringLiteral("Add files"));

    list_ = controls::Named(new QListWidget(this), kIdFiles);
    list_->addItems(paths);
    list_->setMinimumWidth(360);

    // No button becomes the default when it takes focus, and only OK is set as the default, so
    // Enter presses OK whichever button has focus.
    const auto button = [this](const char* text, int id) {
        auto* push = controls::Named(new QPushButton(QString::fromLatin1(text), this), id);
        push->setAutoDefault(false);
        return push;
    };
    QPushButton* add = button("&Add a file", kIdAddFile);
    QPushButton* remove = button("&Remove a file", kIdRemoveFile);
    QPushButton* ok = button("&OK", kIdOk);
    QPushButton* cancel = button("&Cancel", kIdCancel);
    ok->setDefault(true);
    connect(add, &QPushButton::clicked, this, &CAttachFilesDlg::OnAddFile);
    connect(remove, &QPushButton::clicked, this, &CAttachFilesDlg::OnRemoveFile);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(remove);
    side->addStretch();
    side->addWidget(ok);
    side->addWidget(cancel);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(side);
}

QStringList CAttachFilesDlg::Paths() const {
    QStringList paths;
    for (int row = 0; row < list_->count(); ++row)
        paths << list_->item(row)->text();
    return paths;
}

void CAttachFilesDlg::OnAddFile() {
    platform::FileDialogRequest request;
    request.caption = QStringLiteral("Attach File");
    // No path or an empty path adds nothing. A path already in the list is added again, as a
    // second row.
    const auto path = prompter_.OpenFileName(request);
    if (path && !path->isEmpty())
        list_->addItem(*path);
}

void CAttachFilesDlg::OnRemoveFile() {
    const int row = list_->currentRow();
    // Only a row that is both current and selected is removed, so a current row whose selection
    // was cleared stays. takeItem hands the item over, and delete frees it.
    if (row >= 0 && list_->currentItem() && list_->currentItem()->isSelected())
        delete list_->takeItem(row);
}
