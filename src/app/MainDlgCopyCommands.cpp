/*
 * Each copy command picks a CopyItem and runs CopyToClipboard, which calls SyncSelection, asks
 * commands_.CopyText for that item's text from the entry the display shows, and puts the result on
 * the clipboard.
 */
#include "app/MainDlg.h"
#include "display/ButtonDialog.h"
#include "platform/Clipboard.h"

// The copy commands of the main menu, the name list's menu and the card's menu.

void CMainDlg::CopyToClipboard(CopyItem item) {
    SyncSelection();
    // The clipboard gets whatever text CopyText returns for the item and the displayed entry.
    clipboard_->SetText(commands_.CopyText(item, display_->ShownEntry()));
}

void CMainDlg::OnCopyFullName() {
    CopyToClipboard(CopyItem::FullName);
}
void CMainDlg::OnCopyCompanyName() {
    CopyToClipboard(CopyItem::CompanyName);
}
void CMainDlg::OnCopyEmailAddress() {
    CopyToClipboard(CopyItem::EmailAddress);
}
void CMainDlg::OnCopyWorkPhone() {
    CopyToClipboard(CopyItem::WorkPhone);
}
void CMainDlg::OnCopyHomePhone() {
    CopyToClipboard(CopyItem::HomePhone);
}
void CMainDlg::OnCopyMobilePhone() {
    CopyToClipboard(CopyItem::MobilePhone);
}
void CMainDlg::OnCopyPagerNumber() {
    CopyToClipboard(CopyItem::PagerNumber);
}
void CMainDlg::OnCopyFaxNumber() {
    CopyToClipboard(CopyItem::FaxNumber);
}
void CMainDlg::OnCopyStreetAddress() {
    CopyToClipboard(CopyItem::StreetAddress);
}
void CMainDlg::OnCopyHomepage() {
    CopyToClipboard(CopyItem::Homepage);
}
void CMainDlg::OnCopyNote() {
    CopyToClipboard(CopyItem::Note);
}
void CMainDlg::OnCopyAllFields() {
    CopyToClipboard(CopyItem::AllFields);
}
void CMainDlg::OnCopyLetterAddress() {
    CopyToClipboard(CopyItem::LetterAddress);
}
