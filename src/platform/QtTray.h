#pragma once

#include "platform/Tray.h"

#include <QSystemTrayIcon>
#include <memory>

class QMenu;

namespace platform {

// The real notification-area icon, tool tip "Orvanta", with the program's tray icon.
class QtTray final : public Tray {
public:
    QtTray();
    ~QtTray() override;

    bool HasNotificationArea() const override;
    void SetMenu(const std::vector<CMenuItem>& items, int defaultCommand,
                 const CMenuHooks& hooks) override;
    void ShowIcon() override;
    void HideIcon() override;
    bool IsIconShown() const override;

    // The icon and its built menu, for the tests.
    QSystemTrayIcon& Icon() { return icon_; }
    QMenu* Menu() const { return menu_.get(); }

private:
    QSystemTrayIcon icon_;
    std::unique_ptr<QMenu> menu_;
    int defaultCommand_ = 0;
    CMenuHooks hooks_;
};

} // namespace platform
