/*
 * Holds plain integer constants, grouped by the menu or window that offers them. Nothing here
 * checks the values, so code that compares numbers cannot tell apart two names given the same
 * value. Because the constants are inline constexpr, every file that includes this header shares
 * one definition of each.
 */
#pragma once

// The numbers by which commands and controls are known: menu items, buttons and
// the controls of the main window. The main window, the card and their tests all use
// these, so a command keeps its number wherever it is chosen.
namespace cmd {

// Menu bar: File
inline constexpr int FileNew = 57600;
inline constexpr int FileOpen = 57601;
inline constexpr int FileSave = 57603;
inline constexpr int FileSaveAs = 32872;
inline constexpr int FileImport = 32827;
inline constexpr int FileExport = 32828;
inline constexpr int FileBackup = 32869;
inline constexpr int FilePrintSelected = 32776;
inline constexpr int FilePrintAllByFirst = 32864;
inline constexpr int FilePrintAllByLast = 32865;
inline constexpr int FilePrintAllByCompany = 32866;
inline constexpr int FileExit = 32784;
// File: vCard import and export, beside Import and Export
inline constexpr int FileImportVCard = 32880;
inline constexpr int FileExportVCardGroup = 32881;
inline constexpr int FileExportVCardEntry = 32882;
inline constexpr int FileExportVCardBook = 32883;
inline constexpr int FileVCardVersion4 = 32884;
inline constexpr int FileVCardVersion3 = 32885;
// Entry
inline constexpr int EntryAdd = 32787;
inline constexpr int EntryDelete = 32788;
inline constexpr int EntryEdit = 32793;
inline constexpr int CopyFullName = 32799;
inline constexpr int CopyCompanyName = 32836;
inline constexpr int CopyEmailAddress = 32795;
inline constexpr int CopyWorkPhone = 32834;
inline constexpr int CopyHomePhone = 32796;
inline constexpr int CopyMobilePhone = 32835;
inline constexpr int CopyPagerNumber = 32806;
inline constexpr int CopyFaxNumber = 32807;
inline constexpr int CopyStreetAddress = 32797;
inline constexpr int CopyHomepage = 32808;
inline constexpr int CopyNote = 32853;
inline constexpr int CopyAllFields = 32798;
inline constexpr int CopyLetterAddress = 32854;
inline constexpr int EntryPost = 32874;
// Group
inline constexpr int GroupAdd = 32781;
inline constexpr int GroupDelete = 32782;
inline constexpr int GroupRename = 32783;
inline constexpr int GroupSwap = 32786;
// Sort
inline constexpr int SortByFirstName = 32813;
inline constexpr int SortByLastName = 32814;
inline constexpr int SortByCompanyName = 32862;
// Options
inline constexpr int OptionsSettings = 32773;
inline constexpr int OptionsPassword = 32812;
inline constexpr int OptionsFieldLabels = 32875;
inline constexpr int OptionsSyncAccount = 32886;
inline constexpr int OptionsSyncNow = 32887;
// Help
inline constexpr int HelpManual = 32816;
inline constexpr int HelpAbout = 32785;
inline constexpr int SystemAbout = 16;

// Print button menu
inline constexpr int PrintMenuSelected = 32817;
inline constexpr int PrintMenuAllByFirst = 32819;
inline constexpr int PrintMenuAllByLast = 32820;
inline constexpr int PrintMenuAllByCompany = 32863;

// Tray menu
inline constexpr int TrayShow = 32777;
inline constexpr int TrayExit = 32778;
inline constexpr int TraySettings = 32779;

// Name list menu
inline constexpr int ListAdd = 32789;
inline constexpr int ListDelete = 32790;
inline constexpr int ListEdit = 32791;
inline constexpr int ListPrint = 32792;
inline constexpr int ListCopyFullName = 32801;
inline constexpr int ListCopyCompanyName = 32855;
inline constexpr int ListCopyEmailAddress = 32802;
inline constexpr int ListCopyWorkPhone = 32856;
inline constexpr int ListCopyHomePhone = 32803;
inline constexpr int ListCopyMobilePhone = 32859;
inline constexpr int ListCopyPagerNumber = 32809;
inline constexpr int ListCopyFaxNumber = 32810;
inline constexpr int ListCopyStreetAddress = 32804;
inline constexpr int ListCopyHomepage = 32811;
inline constexpr int ListCopyNote = 32857;
inline constexpr int ListCopyAllFields = 32805;
inline constexpr int ListCopyLetterAddress = 32858;

// The card's menu. Every command but About is carried out by the main window, under
// the same number.
inline constexpr int DisplayEmail = 32837;
inline constexpr int DisplayCall = 32838;
inline constexpr int DisplayEdit = 32839;
inline constexpr int DisplayDelete = 32840;
inline constexpr int DisplayPrint = 32841;
inline constexpr int DisplayCopyFullName = 32842;
inline constexpr int DisplayCopyCompanyName = 32843;
inline constexpr int DisplayCopyEmailAddress = 32844;
inline constexpr int DisplayCopyWorkPhone = 32845;
inline constexpr int DisplayCopyHomePhone = 32846;
inline constexpr int DisplayCopyMobilePhone = 32847;
inline constexpr int DisplayCopyPagerNumber = 32848;
inline constexpr int DisplayCopyFaxNumber = 32849;
inline constexpr int DisplayCopyStreetAddress = 32850;
inline constexpr int DisplayCopyHomepage = 32851;
inline constexpr int DisplayCopyAllFields = 32852;
inline constexpr int DisplayCopyNote = 32860;
inline constexpr int DisplayCopyLetterAddress = 32861;
inline constexpr int DisplayPost = 32876;
inline constexpr int DisplayAbout = 32867;

// The menus themselves
inline constexpr int MenuBar = 139;
inline constexpr int MenuTray = 163;
inline constexpr int MenuNameList = 226;
inline constexpr int MenuPrintButton = 243;
inline constexpr int MenuCard = 266;

// Buttons and controls of the main window
inline constexpr int ButtonExit = 1;
inline constexpr int ButtonAdd = 1001;
inline constexpr int ButtonCall = 1028;
inline constexpr int ButtonEmail = 1021;
inline constexpr int ButtonDelete = 1015;
inline constexpr int ButtonPrint = 1103;
inline constexpr int ButtonFind = 1019;
inline constexpr int ButtonNext = 1041;
inline constexpr int ButtonPrevious = 1042;
inline constexpr int Animation = 1087;
inline constexpr int LabelGroup = 1097;
inline constexpr int GroupSelector = 1064;
inline constexpr int LabelQuickSearch = 1106;
inline constexpr int QuickSearch = 1107;
inline constexpr int LabelNameList = 1102;
inline constexpr int NameList = 1000;
inline constexpr int DisplayPane = 111;

} // namespace cmd
