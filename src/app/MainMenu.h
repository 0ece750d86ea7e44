#pragma once

#include <QString>
#include <functional>
#include <vector>

class QMenu;
class QMenuBar;
class QWidget;

// A menu as the program describes it: items with their command numbers and texts,
// pop-ups with their children. Id 0 with no text is a separator.
struct CMenuItem {
    int id = 0;
    QString text;
    std::vector<CMenuItem> children;
    bool checkable = false;
};

struct CMenuHooks {
    std::function<void(int)> run;
    std::function<bool(int)> enabled;
};

// The menu bar of the main window, the Print button's menu and the name list's menu.
const std::vector<CMenuItem>& MainMenuBar();
const std::vector<CMenuItem>& PrintButtonMenu();
const std::vector<CMenuItem>& NameListMenu();

// Builds Qt menus from a description. Every action carries its command number as
// the property "commandId" and as its object name "cmd<id>"; triggering it calls
// hooks.run, and hooks.enabled decides whether it can be chosen.
void FillMenuBar(QMenuBar& bar, const std::vector<CMenuItem>& items, const CMenuHooks& hooks);
void FillMenu(QMenu& menu, const std::vector<CMenuItem>& items, const CMenuHooks& hooks);
