/*
 * Serves the search and compose windows while they are open: switching group, showing a found
 * entry, handing out the selected entry, the selected name or a group's entries, and re-enabling
 * the Find or Email button when its window closes.
 */
#include "app/GroupSelector.h"
#include "app/MainDlg.h"
#include "app/NameListBox.h"
#include "controls/CommandIds.h"
#include "display/ButtonDialog.h"
#include "groups/SearchDlg.h"
#include "mail/ComposeDlg.h"

#include <QComboBox>

// What the search and compose windows ask of the main window while they are open.

void CMainDlg::SelectGroup(int group) {
    groups_->setCurrentIndex(group);
    OnGroupChanged(group);
}

void CMainDlg::SelectFoundEntry(int group, int position) {
    Apply(commands_.ShowFound(group, position));
}

void CMainDlg::SearchClosed() {
    searchDlg_ = nullptr;
    if (QWidget* find = Control(cmd::ButtonFind))
        find->setEnabled(true);
}

void CMainDlg::ComposeClosed(CComposeDlg*) {
    composeDlg_ = nullptr;
    if (QWidget* email = Control(cmd::ButtonEmail))
        email->setEnabled(true);
}

std::optional<CEntry> CMainDlg::SelectedEntry() const {
    const CGroupStore& store = book_.Store();
    // EntryAt gives null when the selected position holds no entry in the current group; otherwise
    // the entry is copied out.
    if (const CEntry* entry = store.Group(store.CurrentGroup()).EntryAt(SelectedPosition()))
        return *entry;
    return std::nullopt;
}

std::optional<std::string> CMainDlg::SelectedName() const {
    const int row = nameList_->CurrentRow();
    if (row < 0)
        return std::nullopt;
    // The model's raw bytes for the current row are returned; a row below 0 means no name is
    // selected.
    return nameList_->Model().Bytes(row);
}

std::vector<CEntry> CMainDlg::GroupEntries(int group) const {
    const CGroupStore& store = book_.Store();
    // An out-of-range group yields an empty list.
    if (group < 0 || group >= store.GetGroupCount())
        return {};
    return std::vector<CEntry>(store.Group(group).begin(), store.Group(group).end());
}
