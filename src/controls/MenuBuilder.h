#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

// A menu as the program describes it: items with their command numbers and texts,
// pop-ups with their children. Id 0 with no text is a separator.
struct CMenuItem {
    int id = 0;
    QString text;
    std::vector<CMenuItem> children;
    bool checkable = false;

    static CMenuItem Command(int id, const char* text);
    static CMenuItem Check(int id, const char* text);
    static CMenuItem Popup(const char* text, std::vector<CMenuItem> children);
    static CMenuItem Separator();
};

struct CMenuHooks {
    std::function<void(int)> run;
    std::function<bool(int)> enabled;
};

// Builds Qt menus from a description. Every action carries its command number as
// the property "commandId" and as its object name "cmd<id>"; triggering it calls
// hooks.run, and hooks.enabled decides, as its menu opens, whether it can be chosen.
void FillMenuBar(QMenuBar& bar, const std::vector<CMenuItem>& items, const CMenuHooks& hooks);
void FillMenu(QMenu& menu, const std::vector<CMenuItem>& items, const CMenuHooks& hooks);

// The command number a built action carries; none for separators and pop-ups.
std::optional<int> CommandIdOf(const QAction& action);
