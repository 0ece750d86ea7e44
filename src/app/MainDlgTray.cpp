#include "app/MainDlg.h"
#include "app/MainMenu.h"
#include "controls/CommandIds.h"
#include "settings/Profile.h"

#include <QApplication>
#include <QEvent>
#include <QWindowStateChangeEvent>

// The main window and its icon in the desktop's notification area: minimising to it,
// starting in it, and the icon's commands.

namespace {

const QString kMaximized = QStringLiteral("Maximized");

} // namespace

void CMainDlg::SetTray(platform::Tray& tray) {
    tray_->HideIcon();
    tray_ = &tray;
    tray_->SetMenu(TrayMenu(), cmd::TrayShow, hooks_);
}

bool CMainDlg::StartsInTray() const {
    return !startedUp_ && preferences_.minimize && tray_->HasNotificationArea();
}

void CMainDlg::ShowAtStart() {
    const bool toTray = StartsInTray();
    startedUp_ = true;
    ScheduleSync();
    if (!toTray) {
        show();
        return;
    }
    inTray_ = true;
    tray_->ShowIcon();
}

void CMainDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || inTray_ || finished_ ||
        !tray_->HasNotificationArea())
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool wasMaximized = change->oldState().testFlag(Qt::WindowMaximized);
    // Hidden from within its own state change the window may be left half minimised
    // by the window manager; after it, it is not.
    QMetaObject::invokeMethod(
        this, [this, wasMaximized] { MinimizeToTray(wasMaximized); }, Qt::QueuedConnection);
}

void CMainDlg::MinimizeToTray(bool wasMaximized) {
    if (finished_ || inTray_ || !isVisible() || !isMinimized())
        return; // shown again, or ended, before this came
    // A dialog open over the window would be left behind with no way back to it.
    if (const QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this)
        return;
    // Shown again from the tray, the window takes the size it had before.
    profile_.WriteInt(kMaximized, wasMaximized ? 1 : 0);
    inTray_ = true;
    tray_->ShowIcon();
    hide();
    Apply(commands_.SaveBook());
}

void CMainDlg::OnTrayShow() {
    if (!inTray_) {
        BringToFront();
        return;
    }
    if (book_.passwordRequired && !AskPassword()) {
        // Its contents stay unseen, and nothing was changed to save.
        finished_ = true;
        done(QDialog::Rejected);
        return;
    }
    inTray_ = false;
    Qt::WindowStates state = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (profile_.ReadInt(kMaximized, 0) == 1)
        state |= Qt::WindowMaximized;
    setWindowState(state | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    tray_->HideIcon();
}

void CMainDlg::OnTrayExit() {
    if (!Apply(commands_.SaveBook()))
        return; // told; the program stays in the tray
    EndProgram(QDialog::Rejected);
}

void CMainDlg::done(int result) {
    tray_->HideIcon();
    QDialog::done(result);
}
