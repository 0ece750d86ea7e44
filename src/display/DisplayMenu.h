#pragma once

#include "controls/MenuBuilder.h"

#include <vector>

class QMenu;
class QWidget;

// The card's context menu. Its numbers are the main window's commands (see
// controls/CommandIds.h): every command but About is carried out there.
namespace display_menu {

const std::vector<CMenuItem>& CardMenu();

// The menu, built as every other menu of the program.
QMenu* CreateMenu(QWidget* parent, const CMenuHooks& hooks);

} // namespace display_menu
