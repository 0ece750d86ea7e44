#include "app/ContactApp.h"

#include "app/BookClaim.h"
#include "app/MainDlg.h"
#include "app/MainWindowLook.h"
#include "platform/QtDesktop.h"
#include "platform/QtPrompter.h"
#include "settings/Profile.h"
#include "store/BookLock.h"

#include <QDir>
#include <cstdio>

int CContactApp::InitInstance() {
    platform::QtPrompter prompter;
    platform::QtDesktop desktop;
    const QString folder = QDir::currentPath();
    const QString path = CMainDlg::DataFilePath(folder);

    // One writer per book: a second start hands over to the first and ends.
    CBookLock lock = CBookLock::Take(path);
    if (lock.GetState() == CBookLock::State::HeldByOther) {
        if (!AskHolderToShow(lock.ServerName(), kHandoverWaitMs)) {
            platform::Tell(prompter,
                           QStringLiteral("Orvanta is already open with the address book\n%1\n"
                                          "but does not answer. Close it, then start Orvanta "
                                          "again.")
                               .arg(QDir::toNativeSeparators(path)),
                           mainwindow::AppName(), platform::Icon::Warning);
        }
        return 0;
    }
    if (!lock.IsHeld()) {
        std::fprintf(stderr, "Orvanta: cannot lock %s against a second start: %s\n",
                     qPrintable(QDir::toNativeSeparators(path)), qPrintable(lock.Error()));
    }

    CProfile profile;
    CMainDlg dialog(prompter, desktop, profile);
    prompter.SetParent(&dialog);
    CBookClaim claim(path, std::move(lock), [&dialog] { dialog.BringToFront(); });
    dialog.SetBookClaim(&claim);
    if (dialog.OnInitDialog(folder))
        dialog.exec();
    return 0;
}
