#include "app/ContactApp.h"

#include "app/BookClaim.h"
#include "app/MainDlg.h"
#include "app/MainWindowLook.h"
#include "platform/QtDesktop.h"
#include "platform/QtPrompter.h"
#include "platform/QtTray.h"
#include "settings/Profile.h"
#include "store/BookLock.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

int CContactApp::InitInstance() {
    platform::QtPrompter prompter;
    platform::QtDesktop desktop;
    const QString folder = QDir::currentPath();
    const QString path = CMainDlg::DataFilePath(folder);

    // Files to open, as a file manager hands them over: imported as vCards.
    QStringList files;
    for (const QString& argument : QApplication::arguments().mid(1))
        files << QFileInfo(argument).absoluteFilePath();

    // One writer per book: a second start hands over to the first and ends.
    CBookLock lock = CBookLock::Take(path);
    if (lock.GetState() == CBookLock::State::HeldByOther) {
        if (!AskHolderToShow(lock.ServerName(), kHandoverWaitMs, files)) {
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
    platform::QtTray tray;
    CMainDlg dialog(prompter, desktop, profile);
    prompter.SetParent(&dialog);
    dialog.SetTray(tray);
    CBookClaim claim(path, std::move(lock), [&dialog] { dialog.BringToFront(); });
    dialog.SetBookClaim(&claim);
    if (!dialog.OnInitDialog(folder))
        return 0;
    // The window may hide in the tray, and a hidden dialog ends its exec(): the program
    // runs until the window itself ends, never because no window is left on screen.
    QApplication::setQuitOnLastWindowClosed(false);
    dialog.setWindowModality(Qt::ApplicationModal); // as exec() would show it
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.ShowAtStart();
    if (!files.isEmpty())
        QTimer::singleShot(0, &dialog, [&dialog, &files] { dialog.ImportVCardFiles(files); });
    loop.exec(QEventLoop::DialogExec);
    return 0;
}
