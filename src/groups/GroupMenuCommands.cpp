/*
 * Runs the Group menu's add, delete and rename commands, each wrapping a helper from GroupCommands
 * with the questions it needs. Add and rename give the store's GroupNameText to CGroupNameDlg as
 * the string it edits, so the dialog writes the typed name straight into the store, and the helper
 * then reads it from there.
 */
#include "groups/GroupMenuCommands.h"

#include "groups/GroupCommands.h"
#include "groups/GroupNameDlg.h"
#include "store/ContactBook.h"

namespace groups {

int RunAddGroup(CContactBook& book, platform::Prompter& prompter, QWidget* parent) {
    if (!SaveBeforeAddGroup(book, prompter))
        return -1;
    CGroupStore& store = book.Store();
    // Cleared so the name dialog opens empty instead of showing the last name typed.
    store.GroupNameText.clear();
    CGroupNameDlg dialog(store.GroupNameText, TextCodec(store.GetCodePage()), prompter, parent);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return AddGroup(book, prompter, store.GroupNameText);
}

bool RunDeleteGroup(CContactBook& book, platform::Prompter& prompter) {
    const int group = book.Store().CurrentGroup();
    // CanDeleteGroup is asked first, so a group it refuses never brings up the confirmation.
    if (!CanDeleteGroup(group) || !ConfirmDeleteGroup(prompter))
        return false;
    return DeleteGroup(book, prompter, group);
}

bool RunRenameGroup(CContactBook& book, platform::Prompter& prompter, QWidget* parent) {
    CGroupStore& store = book.Store();
    const int group = store.CurrentGroup();
    // Seeded with the current name so the dialog opens showing it for editing.
    store.GroupNameText = store.GroupName(group);
    CGroupNameDlg dialog(store.GroupNameText, TextCodec(store.GetCodePage()), prompter, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    RenameGroup(book, group, store.GroupNameText);
    return true;
}

} // namespace groups
