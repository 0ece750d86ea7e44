#pragma once

class QDialog;
class QDialogButtonBox;

namespace controls {

// The "&OK" and "&Cancel" buttons of a dialog, numbered, OK the default one; they end
// the dialog through its own accept() and reject().
QDialogButtonBox* NewOkCancel(QDialog& dialog, int okId, int cancelId);

} // namespace controls
