#pragma once

#include "platform/Tray.h"

#include <QStringList>
#include <algorithm>

namespace orvtest {

// A notification area the test decides on: records the icon being shown and hidden
// and the menu it was given, and does what the user does with the icon.
class FakeTray final : public platform::Tray {
public:
    bool HasNotificationArea() const override { return notificationArea; }
    void SetMenu(const std::vector<CMenuItem>& items, int defaultCommand,
                 const CMenuHooks& hooks) override {
        menu = items;
        defaultItem = defaultCommand;
        hooks_ = hooks;
    }
    void ShowIcon() override {
        shown = true;
        calls << "show";
    }
    void HideIcon() override {
        // The window hides an icon that is not there at each end; only changes count.
        if (shown)
            calls << "hide";
        shown = false;
    }
    bool IsIconShown() const override { return shown; }

    // Chooses a command of the icon's menu as it stands; false when the menu has no
    // such item, or the icon is not there to open it.
    bool Choose(int id) {
        const bool held = std::any_of(menu.begin(), menu.end(),
                                      [id](const CMenuItem& item) { return item.id == id; });
        if (!shown || !held || !hooks_.run || (hooks_.enabled && !hooks_.enabled(id)))
            return false;
        hooks_.run(id);
        return true;
    }
    bool DoubleClick() { return Choose(defaultItem); }

    bool notificationArea = false;
    bool shown = false;
    QStringList calls;
    std::vector<CMenuItem> menu;
    int defaultItem = 0;

private:
    CMenuHooks hooks_;
};

} // namespace orvtest
