/*
 * Describes the card's context menu as a tree of CMenuItem values and builds a QMenu from it
 * through FillMenu and the caller's hooks. Each "&" marks the letter that follows it as the item's
 * access key. The Copy popup holds the per-field copy commands, with a separator before Letter
 * Address.
 */
#include "display/DisplayMenu.h"

#include "controls/CommandIds.h"

#include <QMenu>

namespace display_menu {

namespace {

// These are pointers to CMenuItem's factory functions, so the table below reads as a tree.
constexpr auto Item = &CMenuItem::Command;
constexpr auto Popup = &CMenuItem::Popup;
constexpr auto Separator = &CMenuItem::Separator;

} // namespace

const std::vector<CMenuItem>& CardMenu() {
    using namespace cmd;
    // This is a function-local static, built once on the first call. The returned reference stays
    // valid for the rest of the program.
    static const std::vector<CMenuItem> menu = {
        Item(DisplayEmail, "&Email"),
        Item(DisplayCall, "&Call"),
        Item(DisplayEdit, "E&dit"),
        Item(DisplayDelete, "De&lete"),
        Item(DisplayPrint, "&Print..."),
        Popup("C&opy",
              {Item(DisplayCopyFullName, "&Full Name"),
               Item(DisplayCopyCompanyName, "&Company Name"),
               Item(DisplayCopyEmailAddress, "&Email Address"),
               Item(DisplayCopyWorkPhone, "&Work Phone"), Item(DisplayCopyHomePhone, "&Home Phone"),
               Item(DisplayCopyMobilePhone, "&Mobile Phone"),
               Item(DisplayCopyPagerNumber, "Pa&ger Number"),
               Item(DisplayCopyFaxNumber, "Fa&x Number"),
               Item(DisplayCopyStreetAddress, "&Street Address"),
               Item(DisplayCopyHomepage, "H&omepage"), Item(DisplayCopyNote, "&Note"),
               Item(DisplayCopyAllFields, "&All Fields"), Separator(),
               Item(DisplayCopyLetterAddress, "&Letter Address")}),
        Item(DisplayPost, "Po&st"),
        Separator(),
        Item(DisplayAbout, "&About Display..."),
    };
    return menu;
}

QMenu* CreateMenu(QWidget* parent, const CMenuHooks& hooks) {
    // With a parent, Qt deletes the menu together with it.
    auto* menu = new QMenu(parent);
    // The object name is the MenuCard command id written as a decimal number.
    menu->setObjectName(QString::number(cmd::MenuCard));
    FillMenu(*menu, CardMenu(), hooks);
    return menu;
}

} // namespace display_menu
