#include "app/ContactApp.h"

#include "app/MainDlg.h"
#include "platform/QtDesktop.h"
#include "platform/QtPrompter.h"

#include <QDir>

int CContactApp::InitInstance() {
    platform::QtPrompter prompter;
    platform::QtDesktop desktop;
    CMainDlg dialog(prompter, desktop);
    prompter.SetParent(&dialog);
    if (dialog.OnInitDialog(QDir::currentPath()))
        dialog.exec();
    return 0;
}
