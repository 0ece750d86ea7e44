/*
 * Builds the program's four menus as tables of CMenuItem: the menu bar, the Print button's menu,
 * the name list's menu and the tray icon's menu. Each table is a function-local static, built on
 * its first call and then returned by reference, so every caller shares that one vector. Entries
 * are made through short aliases for CMenuItem's factory functions. The Copy submenu is built by
 * CopyItems for both the Entry menu and the name list's menu, with different command ids. An
 * ampersand in a label marks the letter that follows it as the mnemonic.
 */
#include "app/MainMenu.h"

#include "controls/CommandIds.h"

namespace {

// Pointers to CMenuItem's static functions, so that a call such as Item(id, text) keeps each table
// line short.
constexpr auto Item = &CMenuItem::Command;
constexpr auto Check = &CMenuItem::Check;
constexpr auto Popup = &CMenuItem::Popup;
constexpr auto Separator = &CMenuItem::Separator;

// A list value of true gives the name list's command ids, and false gives the menu bar's. Only the
// home phone label differs between them, and a separator sets Letter Address apart from the single
// fields.
std::vector<CMenuItem> CopyItems(bool list) {
    using namespace cmd;
    // The name list's menu names its items a little differently from the menu bar.
    return {Item(list ? ListCopyFullName : CopyFullName, "&Full Name"),
            Item(list ? ListCopyCompanyName : CopyCompanyName, "&Company Name"),
            Item(list ? ListCopyEmailAddress : CopyEmailAddress, "&Email Address"),
            Item(list ? ListCopyWorkPhone : CopyWorkPhone, "&Work Phone"),
            Item(list ? ListCopyHomePhone : CopyHomePhone, list ? "&Home Number" : "&Home Phone"),
            Item(list ? ListCopyMobilePhone : CopyMobilePhone, "&Mobile Phone"),
            Item(list ? ListCopyPagerNumber : CopyPagerNumber, "Pa&ger Number"),
            Item(list ? ListCopyFaxNumber : CopyFaxNumber, "Fa&x Number"),
            Item(list ? ListCopyStreetAddress : CopyStreetAddress, "&Street Address"),
            Item(list ? ListCopyHomepage : CopyHomepage, "H&omepage"),
            Item(list ? ListCopyNote : CopyNote, "&Note"),
            Item(list ? ListCopyAllFields : CopyAllFields, "&All Fields"),
            Separator(),
            Item(list ? ListCopyLetterAddress : CopyLetterAddress, "&Letter Address")};
}

} // namespace

const std::vector<CMenuItem>& MainMenuBar() {
    using namespace cmd;
    // Built once, on the first call, under C++'s rule for local statics; the Popup order gives the
    // bar's order from left to right. The vCard version pair is checked by MarkVCardVersion, and
    // the Sort items are Check items as well.
    static const std::vector<CMenuItem> menu = {
        Popup("&File",
              {Item(FileNew, "&New..."), Item(FileOpen, "&Open..."), Item(FileSave, "&Save"),
               Item(FileSaveAs, "Save &As..."), Separator(), Item(FileImport, "&Import..."),
               Item(FileExport, "&Export..."), Item(FileImportVCard, "Import v&Card..."),
               Popup("Export vCar&d", {Item(FileExportVCardGroup, "Current &Group..."),
                                       Item(FileExportVCardEntry, "Selected &Entry..."),
                                       Item(FileExportVCardBook, "&Whole Book..."), Separator(),
                                       Check(FileVCardVersion4, "vCard &4.0"),
                                       Check(FileVCardVersion3, "vCard &3.0")}),
               Item(FileBackup, "&Backup..."), Separator(),
               Item(FilePrintSelected, "&Print Selected Entry..."),
               Popup("P&rint All", {Item(FilePrintAllByFirst, "Sort by &First Name..."),
                                    Item(FilePrintAllByLast, "Sort by &Last Name..."),
                                    Item(FilePrintAllByCompany, "Sort by &Company Name...")}),
               Separator(), Item(FileExit, "E&xit")}),
        Popup("&Entry",
              {Item(EntryAdd, "&Add New Entry..."), Item(EntryDelete, "&Delete Selected Entry"),
               Item(EntryEdit, "&Edit Selected Entry..."), Separator(),
               Popup("&Copy", CopyItems(false)), Item(EntryPost, "&Post")}),
        Popup("&Group", {Item(GroupAdd, "&Add a Group..."), Item(GroupDelete, "&Delete This Group"),
                         Item(GroupRename, "&Rename This Group..."), Separator(),
                         Item(GroupSwap, "&Swap Entries...")}),
        Popup("&Sort", {Check(SortByFirstName, "Sort by &First Name"),
                        Check(SortByLastName, "Sort by &Last Name"),
                        Check(SortByCompanyName, "Sort by &Company Name")}),
        Popup("&Options",
              {Item(OptionsSettings, "&Settings..."), Item(OptionsPassword, "&Password..."),
               Item(OptionsFieldLabels, "&Field Label Editor..."), Separator(),
               Item(OptionsSyncAccount, "Sync &Account..."), Item(OptionsSyncNow, "Sync &Now")}),
        Popup("&Help", {Item(HelpManual, "&Online Instruction Manual"), Separator(),
                        Item(HelpAbout, "&About Orvanta...")}),
    };
    // A reference to the static table, which stays valid for the whole run.
    return menu;
}

// The same print choices as the File menu, but under the button's own command ids.
const std::vector<CMenuItem>& PrintButtonMenu() {
    using namespace cmd;
    static const std::vector<CMenuItem> menu = {
        Item(PrintMenuSelected, "&Print Selected Entry..."),
        Popup("Print &All", {Item(PrintMenuAllByFirst, "Sort by &First Name..."),
                             Item(PrintMenuAllByLast, "Sort by &Last Name..."),
                             Item(PrintMenuAllByCompany, "Sort by &Company Name...")})};
    return menu;
}

// CNameListBox fills a context menu from this table with its commands hooks, and only when a row
// is selected.
const std::vector<CMenuItem>& NameListMenu() {
    using namespace cmd;
    static const std::vector<CMenuItem> menu = {
        Item(ListAdd, "&Add New Entry..."), Item(ListDelete, "&Delete Selected Entry"),
        Item(ListEdit, "&Edit Selected Entry..."), Popup("&Copy", CopyItems(true)),
        Item(ListPrint, "&Print Selected Entry...")};
    return menu;
}

// SetTray hands this table to the tray together with cmd::TrayShow.
const std::vector<CMenuItem>& TrayMenu() {
    using namespace cmd;
    static const std::vector<CMenuItem> menu = {Item(TrayShow, "&Show Orvanta"), Separator(),
                                                Item(TraySettings, "S&ettings..."), Separator(),
                                                Item(TrayExit, "&Exit")};
    return menu;
}
