/*
 * Puts the program's icon in the notification area, with a context menu built from the shared menu
 * description. SetMenu stores the default command and the hooks that the icon's double-click
 * handler reads.
 */
#include "platform/QtTray.h"

#include "controls/Artwork.h"
#include "controls/CommandIds.h"

#include <QAction>
#include <QMenu>

namespace platform {

namespace {

constexpr int kTrayIcon = 214;

} // namespace

QtTray::QtTray() {
    icon_.setIcon(artwork::AppIcon(kTrayIcon));
    icon_.setToolTip(QStringLiteral("Orvanta"));
    // Only a double click counts; the default command runs when a run hook exists and the enabled
    // hook is absent or approves it.
    QObject::connect(&icon_, &QSystemTrayIcon::activated, &icon_,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason != QSystemTrayIcon::DoubleClick || !hooks_.run)
                             return;
                         if (!hooks_.enabled || hooks_.enabled(defaultCommand_))
                             hooks_.run(defaultCommand_);
                     });
}

// The menu is detached first, because menu_ is destroyed before icon_.
QtTray::~QtTray() {
    icon_.hide();
    icon_.setContextMenu(nullptr);
}

bool QtTray::HasNotificationArea() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTray::SetMenu(const std::vector<CMenuItem>& items, int defaultCommand,
                     const CMenuHooks& hooks) {
    // Detached before the assignment below deletes the old menu.
    icon_.setContextMenu(nullptr);
    menu_ = std::make_unique<QMenu>();
    menu_->setObjectName(QString::number(cmd::MenuTray));
    FillMenu(*menu_, items, hooks);
    defaultCommand_ = defaultCommand;
    hooks_ = hooks;
    for (QAction* action : menu_->actions()) {
        if (CommandIdOf(*action) != defaultCommand)
            continue;
        menu_->setDefaultAction(action);
        // Not every style draws the default item bold by itself.
        QFont bold = action->font();
        bold.setBold(true);
        action->setFont(bold);
    }
    icon_.setContextMenu(menu_.get());
}

void QtTray::ShowIcon() {
    icon_.show();
}

void QtTray::HideIcon() {
    icon_.hide();
}

bool QtTray::IsIconShown() const {
    return icon_.isVisible();
}

} // namespace platform
