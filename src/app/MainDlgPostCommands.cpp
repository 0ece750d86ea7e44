#include "app/MainDlg.h"

#include <QCoreApplication>

// Post: the selected entry as a note on the desktop, by the note program that is
// built beside this one.

void CMainDlg::OnPost() {
    SyncSelection();
    Apply(commands_.Post(QCoreApplication::applicationDirPath(), desktop_));
}
