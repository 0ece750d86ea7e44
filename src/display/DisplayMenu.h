#pragma once

#include <array>

class QMenu;
class QWidget;

// The card's context menu and the numbers its commands travel by. Every command but
// About is carried out by the main window, under the same number.
namespace display_menu {

inline constexpr int kMenuId = 266;

inline constexpr int Email = 32837;
inline constexpr int Call = 32838;
inline constexpr int Edit = 32839;
inline constexpr int Delete = 32840;
inline constexpr int Print = 32841;
inline constexpr int CopyFullName = 32842;
inline constexpr int CopyCompanyName = 32843;
inline constexpr int CopyEmailAddress = 32844;
inline constexpr int CopyWorkPhone = 32845;
inline constexpr int CopyHomePhone = 32846;
inline constexpr int CopyMobilePhone = 32847;
inline constexpr int CopyPagerNumber = 32848;
inline constexpr int CopyFaxNumber = 32849;
inline constexpr int CopyStreetAddress = 32850;
inline constexpr int CopyHomepage = 32851;
inline constexpr int CopyAllFields = 32852;
inline constexpr int CopyNote = 32860;
inline constexpr int CopyLetterAddress = 32861;
inline constexpr int Post = 32876;
inline constexpr int About = 32867;

// Every command of the menu, in menu order.
inline constexpr std::array<int, 20> kAllCommands = {
    Email,
    Call,
    Edit,
    Delete,
    Print,
    CopyFullName,
    CopyCompanyName,
    CopyEmailAddress,
    CopyWorkPhone,
    CopyHomePhone,
    CopyMobilePhone,
    CopyPagerNumber,
    CopyFaxNumber,
    CopyStreetAddress,
    CopyHomepage,
    CopyNote,
    CopyAllFields,
    CopyLetterAddress,
    Post,
    About,
};

// The menu, each item carrying its number as its data and as its object name.
QMenu* CreateMenu(QWidget* parent);

} // namespace display_menu
