#include "app/MainDlg.h"
#include "display/ButtonDialog.h"
#include "platform/QtPrintDevice.h"
#include "settings/Preferences.h"

// The print commands of the main window: the commands print, the window shows what
// they did.

platform::PrintDevice& CMainDlg::Printer() {
    if (printDevice_ == nullptr) {
        // Made at the first print: finding the printers may take a moment.
        ownPrintDevice_ = std::make_unique<platform::QtPrintDevice>(this);
        printDevice_ = ownPrintDevice_.get();
    }
    return *printDevice_;
}

void CMainDlg::OnPrintSelected() {
    SyncSelection();
    Apply(commands_.PrintSelected(Printer()));
}

void CMainDlg::PrintAll(int order) {
    // The shown entry stays chosen in its new place, as with the Sort menu.
    commands_.SetSelected(display_->isHidden() ? 0 : SelectedPosition());
    if (Apply(commands_.PrintAll(Printer(), order)))
        StoreSortMode(order);
}

void CMainDlg::OnPrintAllByFirstName() {
    PrintAll(SortByFirstName);
}
void CMainDlg::OnPrintAllByLastName() {
    PrintAll(SortByLastName);
}
void CMainDlg::OnPrintAllByCompanyName() {
    PrintAll(SortByCompany);
}
