/*
 * Lays out and paints the main window. PlaceWindow restores the window from the profile when the
 * stored rectangle still suits a screen, and WriteWindowState stores it back. LayoutControls
 * re-anchors the menu bar, surface and controls on every resize, and the surface is painted from
 * the event filter. That filter also routes the surface's context menu and turns Alt-letter
 * presses into clicks on visible tool buttons. Dialog units convert to pixels through baseX_ and
 * baseY_.
 */
#include "app/GroupSelector.h"
#include "app/MainDlg.h"
#include "app/MainWindowLook.h"
#include "app/NameListBox.h"
#include "controls/AnimateCtrl.h"
#include "controls/ColorRef.h"
#include "controls/CommandIds.h"
#include "settings/Profile.h"
#include "settings/WindowGeometry.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <climits>

// Where the main window and its controls go, how it paints, and what it remembers
// of its place.

using namespace mainwindow;

QRect CMainDlg::DialogRect(int x, int y, int width, int height) const {
    // Units are quarters of baseX_ and eighths of baseY_, rounded to nearest: with baseX_ 8, x 10
    // gives (80+2)/4 = 20; with baseY_ 16, y 5 gives (80+4)/8 = 10.
    const auto px = [](int units, int base, int per) { return (units * base + per / 2) / per; };
    return {px(x, baseX_, 4), px(y, baseY_, 8), px(width, baseX_, 4), px(height, baseY_, 8)};
}

void CMainDlg::PlaceWindow() {
    const CProfile& profile = profile_;
    // A stored Maximized of 1 wins over any stored rectangle.
    if (profile.ReadInt(QStringLiteral("Maximized"), 0) == 1) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    StoredWindowRect stored;
    // INT_MIN marks a coordinate never stored, so a profile with only a size gives no position.
    stored.x = profile.ReadInt(QStringLiteral("x"), INT_MIN);
    stored.y = profile.ReadInt(QStringLiteral("y"), INT_MIN);
    stored.width = profile.ReadInt(QStringLiteral("width"), 460);
    stored.height = profile.ReadInt(QStringLiteral("height"), 420);
    stored.hasPosition = stored.x != INT_MIN && stored.y != INT_MIN;

    QList<ScreenArea> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary != nullptr)
        screens.append({primary->geometry(), primary->availableGeometry()});
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            screens.append({screen->geometry(), screen->availableGeometry()});
    }
    // The frame is not known before the window is shown; the style's title bar is the
    // nearest guess of the room it takes above the window.
    const int titleRoom = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    // When no usable rectangle comes back, the window gets the default size centred on the primary
    // screen's available area, or on 1024 by 768 without a primary screen.
    if (const auto rect = UsableWindowRect(stored, screens, titleRoom)) {
        setGeometry(*rect);
        return;
    }
    const QRect available =
        primary != nullptr ? primary->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(kDefaultWidth, kDefaultHeight);
    move(available.center() - QPoint(kDefaultWidth / 2, kDefaultHeight / 2));
}

void CMainDlg::WriteWindowState() {
    CProfile& profile = profile_;
    // normalGeometry keeps the unmaximised rectangle of a maximised window, so that is what is
    // saved.
    const QRect rect = normalGeometry().isValid() ? normalGeometry() : geometry();
    profile.WriteInt(QStringLiteral("x"), rect.x());
    profile.WriteInt(QStringLiteral("y"), rect.y());
    profile.WriteInt(QStringLiteral("width"), rect.width());
    profile.WriteInt(QStringLiteral("height"), rect.height());
    profile.WriteInt(QStringLiteral("SelectedGroup"), book_.Store().CurrentGroup());
    // In the tray the window is minimised; what it shows as again was kept on the way.
    if (!inTray_)
        profile.WriteInt(QStringLiteral("Maximized"), isMaximized() ? 1 : 0);
}

void CMainDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayoutControls();
}

void CMainDlg::LayoutControls() {
    // The menu bar takes its hinted height at the top and the surface fills the rest; the other
    // controls are placed in surface coordinates.
    const int menuHeight = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, width(), menuHeight);
    surface_->setGeometry(0, menuHeight, width(), height() - menuHeight);
    const QRect client = surface_->rect();

    QRect anim = animation_->geometry();
    // The animation keeps its size and sits 2 pixels from the right edge.
    anim.moveRight(client.right() - 2);
    animation_->setGeometry(anim);

    QRect list = nameList_->geometry();
    // The list keeps its top and ends 36 pixels above the bottom.
    list.setBottom(client.bottom() - 36);
    nameList_->setGeometry(list);

    QRect selector = groups_->geometry();
    selector.setRight(client.right());
    groups_->setGeometry(selector);

    QWidget* next = Control(cmd::ButtonNext);
    QWidget* previous = Control(cmd::ButtonPrevious);
    // Both buttons move by the shift worked out from Next, keeping their spacing and putting
    // Next's bottom 10 pixels above the surface's bottom; Control must find both.
    const int shift = (client.bottom() - 10) - next->geometry().bottom();
    next->move(next->x(), next->y() + shift);
    previous->move(previous->x(), previous->y() + shift);
    // The bands depend on the controls just moved, so the surface is repainted.
    surface_->update();
}

void CMainDlg::PaintSurface(QPainter& painter) {
    const QRect client = surface_->rect();
    // QRect's bottom and right are inclusive, so +1 gives the first pixel past each control.
    const int selectorBottom = groups_->geometry().bottom() + 1;
    const int listRight = nameList_->geometry().right() + 1;
    const QColor band = controls::ColorFromRef(kBandColour);
    const QColor edge = controls::ColorFromRef(kEdgeColour);
    // The band fills above the selector's bottom and, below it, the list's column plus 3 pixels;
    // the 2-pixel edge lines are painted over it afterwards.
    painter.fillRect(QRect(0, 0, client.width(), selectorBottom), band);
    painter.fillRect(QRect(0, selectorBottom, listRight + 3, client.height() - selectorBottom),
                     band);
    painter.fillRect(QRect(0, 0, client.width(), 2), edge);
    const int selectorTop = groups_->geometry().top();
    painter.fillRect(QRect(0, selectorTop - 1, client.width(), 2), edge);
    painter.fillRect(QRect(0, 0, 2, client.height()), edge);
    painter.fillRect(QRect(0, selectorBottom, client.width(), 2), edge);
    painter.fillRect(QRect(listRight + 3, selectorBottom, 2, client.height() - selectorBottom),
                     edge);
}

bool CMainDlg::TakeToolButtonLetter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The override only claims the key; its KeyPress still arrives and is swallowed once here, and
    // any key press clears the remembered key.
    if (event->type() == QEvent::KeyPress) {
        // The press that follows a taken override would reach the focus widget.
        const bool taken = takenLetterKey_ != 0 && key->key() == takenLetterKey_;
        takenLetterKey_ = 0;
        return taken;
    }
    // Only Alt alone with a non-repeated key can trigger a button.
    if (key->modifiers() != Qt::AltModifier || key->isAutoRepeat())
        return false;
    // QKeySequence::mnemonic gives the Alt-letter of the &-marked letter in a button's text; the
    // first visible, enabled button in controls_ whose mnemonic matches wins.
    const QKeySequence pressed(key->keyCombination());
    for (const auto& [id, control] : controls_) {
        auto* button = qobject_cast<QAbstractButton*>(control.data());
        if (button == nullptr || !button->isVisible() || !button->isEnabled() ||
            QKeySequence::mnemonic(button->text()) != pressed)
            continue;
        // Accepting the override keeps Qt from treating the press as a shortcut elsewhere.
        event->accept();
        takenLetterKey_ = key->key();
        button->animateClick();
        return true;
    }
    return false;
}

bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
    // The letter check runs first, so it sees key events from every watched widget.
    if (TakeToolButtonLetter(watched, event))
        return true;
    if (watched == surface_ && event->type() == QEvent::Paint) {
        QPainter painter(surface_);
        // The surface is painted here and the event is marked handled, so its own paint does not
        // run.
        PaintSurface(painter);
        return true;
    }
    if (watched == surface_ && event->type() == QEvent::ContextMenu) {
        contextMenuEvent(static_cast<QContextMenuEvent*>(event));
        return true;
    }
    if (watched == quickSearch_ && event->type() == QEvent::FocusIn) {
        // Select the whole text once the focus has settled.
        QMetaObject::invokeMethod(quickSearch_, &QLineEdit::selectAll, Qt::QueuedConnection);
    }
    // Focus-in on quickSearch_ still goes on to the base filter.
    return QDialog::eventFilter(watched, event);
}

void CMainDlg::contextMenuEvent(QContextMenuEvent* event) {
    // Without optionsMenu_ no menu is shown.
    if (optionsMenu_ != nullptr)
        optionsMenu_->exec(event->globalPos());
}
