#pragma once

#include "controls/MenuBuilder.h"

#include <vector>

// The menu bar of the main window, the Print button's menu, the name list's menu and
// the notification-area icon's menu.
const std::vector<CMenuItem>& MainMenuBar();
const std::vector<CMenuItem>& PrintButtonMenu();
const std::vector<CMenuItem>& NameListMenu();
const std::vector<CMenuItem>& TrayMenu();
