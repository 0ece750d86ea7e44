#pragma once

#include "controls/MenuBuilder.h"

#include <vector>

namespace platform {

// The program's icon in the desktop's notification area and its menu. Injected like
// the prompter, so that tests can stand in for a desktop with or without one.
class Tray {
public:
    virtual ~Tray() = default;

    // False where nothing can be put in a notification area: an icon there would be
    // the only way back to a hidden window, so nothing may be hidden.
    virtual bool HasNotificationArea() const = 0;
    // The icon's menu as the program's menus are described, its default item (shown
    // bold, and what a double click on the icon chooses) and where its commands go.
    virtual void SetMenu(const std::vector<CMenuItem>& items, int defaultCommand,
                         const CMenuHooks& hooks) = 0;
    virtual void ShowIcon() = 0;
    virtual void HideIcon() = 0;
    virtual bool IsIconShown() const = 0;
};

// A desktop without a notification area: what a window has until it is given a tray.
class NoTray final : public Tray {
public:
    bool HasNotificationArea() const override { return false; }
    void SetMenu(const std::vector<CMenuItem>&, int, const CMenuHooks&) override {}
    void ShowIcon() override {}
    void HideIcon() override {}
    bool IsIconShown() const override { return false; }
};

} // namespace platform
