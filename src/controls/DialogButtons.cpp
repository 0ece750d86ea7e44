/*
 * Builds a dialog's numbered OK and Cancel pair in a button box owned by the dialog; the caller
 * still places the box in a layout.
 */
#include "controls/DialogButtons.h"

#include "controls/ControlId.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace controls {

QDialogButtonBox* NewOkCancel(QDialog& dialog, int okId, int cancelId) {
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok =
        Named(buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole), okId);
    // As the dialog's default button, OK is the one that Return presses.
    ok->setDefault(true);
    Named(buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole), cancelId);
    // Both signals are connected to the dialog's own slots, so the caller needs no handlers of its
    // own to end the dialog.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

} // namespace controls
