#include "app/AboutDlg.h"
#include "app/CommandIds.h"
#include "app/GroupSelector.h"
#include "app/MainDlg.h"
#include "app/MainWindowLook.h"
#include "app/NameListBox.h"
#include "display/ButtonDialog.h"
#include "editor/AddPS.h"
#include "groups/GroupEditorDlg.h"
#include "groups/GroupMenuCommands.h"
#include "groups/SearchDlg.h"
#include "mail/ComposeDlg.h"
#include "platform/Desktop.h"
#include "platform/Prompter.h"
#include "settings/FieldLabelDlg.h"
#include "settings/SettingsDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

// The handlers of the main window's commands.

void CMainDlg::OnAddEntry() {
    PlayAnimation();
    CGroupStore& store = book_.Store();
    CEntry& entry = store.WorkingEntry();
    entry.Clear();
    CAddPS sheet(entry, book_.Labels(), TextCodec(store.GetCodePage()), prompter_, this);
    if (sheet.exec() != QDialog::Accepted)
        return;
    store.AddEntry(entry);
    BookChanged();
    FillNameList(store.CurrentGroup());
    UpdateCounts();
    ShowEntryAt(1); // new entries go in front
}

void CMainDlg::OnEditEntry() {
    CGroupStore& store = book_.Store();
    const int pos = SelectedPosition();
    const CEntry* stored = store.Group(store.CurrentGroup()).EntryAt(pos);
    if (stored == nullptr) {
        // Nothing selected: there is no entry to edit.
        prompter_.Message({QStringLiteral("You must select a name"), QStringLiteral("Opps..."),
                           platform::Icon::None, platform::Buttons::Ok});
        return;
    }
    CEntry& entry = store.WorkingEntry();
    entry = *stored;
    CAddPS sheet(entry, book_.Labels(), TextCodec(store.GetCodePage()), prompter_, this);
    if (sheet.exec() != QDialog::Accepted)
        return;
    store.ReplaceEntry(pos, entry);
    BookChanged();
    FillNameList(store.CurrentGroup());
    UpdateCounts();
    ShowEntryAt(pos);
}

void CMainDlg::OnAddGroup() {
    const int group = groups::RunAddGroup(book_, prompter_, this);
    if (group < 0)
        return;
    book_.Store().SetCurrentGroup(group);
    RefreshGroupSelector();
    OnGroupChanged(group);
}

void CMainDlg::OnDeleteGroup() {
    if (!groups::RunDeleteGroup(book_, prompter_))
        return;
    book_.Store().SetCurrentGroup(0);
    RefreshGroupSelector();
    OnGroupChanged(0);
}

void CMainDlg::OnRenameGroup() {
    if (!groups::RunRenameGroup(book_, prompter_, this))
        return;
    BookChanged();
    const CGroupStore& store = book_.Store();
    const int group = store.CurrentGroup();
    groups_->setItemText(group, TextCodec(store.GetCodePage()).ToUi(store.GroupName(group)));
    display_->SetGroupName(store.GroupName(group));
    display_->update();
}

void CMainDlg::OnEmail() {
    PlayAnimation();
    if (CComposeDlg* window = CComposeDlg::Open(ComposeMode::Normal, this, prompter_, this)) {
        composeDlg_ = window;
        if (QWidget* email = Control(cmd::ButtonEmail))
            email->setEnabled(false);
    }
}

void CMainDlg::OpenFeedback() {
    CComposeDlg::Open(ComposeMode::Feedback, nullptr, prompter_, this);
}

void CMainDlg::OnSettings() {
    CSettingsDlg settings(prompter_, preferences_.fontFace, QFileInfo(book_.Path()).absolutePath(),
                          this);
    if (settings.exec() != QDialog::Accepted)
        return;
    settings.ApplyTo(preferences_);
    ApplyDisplayStyle();
    display_->update();
}

void CMainDlg::OnFieldLabels() {
    CFieldLabelDlg editor(book_.Labels(), TextCodec(book_.Store().GetCodePage()), prompter_, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    book_.Labels() = editor.Labels();
    BookChanged();
    display_->SetLabels(book_.Labels());
    display_->update();
}

void CMainDlg::OnFind() {
    PlayAnimation();
    searchDlg_ = new CSearchDlg(*this, this);
    if (QWidget* find = Control(cmd::ButtonFind))
        find->setEnabled(false);
    searchDlg_->show();
}

void CMainDlg::OnSwapEntries() {
    {
        CGroupEditorDlg editor(book_.Store(), prompter_, this);
        editor.exec();
    }
    // However the editor closed, the lists may have changed.
    BookChanged();
    FillNameList(book_.Store().CurrentGroup());
    UpdateCounts();
}

void CMainDlg::OnDeleteEntry() {
    PlayAnimation();
    const int row = nameList_->CurrentRow();
    if (row < 0) {
        prompter_.Message({QStringLiteral("You must select a name"), QStringLiteral("Opps..."),
                           platform::Icon::None, platform::Buttons::Ok});
        return;
    }
    const QString text = nameList_->Model().Text(row);
    const platform::Answer answer = prompter_.Message(
        {QStringLiteral("Do you really want to delete [") + text + QStringLiteral("] ?"),
         QStringLiteral("Confirmation"), platform::Icon::Question, platform::Buttons::YesNo});
    CGroupStore& store = book_.Store();
    const int pos = SelectedPosition();
    const CEntry* entry = store.Group(store.CurrentGroup()).EntryAt(pos);
    // The "{ EMPTY }" item of an empty group stands for no entry: nothing to remove.
    if (answer == platform::Answer::Yes && entry != nullptr && !entry->IsPlaceholder()) {
        store.DeleteEntry(pos);
        BookChanged();
        FillNameList(store.CurrentGroup());
    }
    UpdateCounts();
}

void CMainDlg::ChangeSortMode(int mode) {
    const int shown = display_->isHidden() ? 0 : SelectedPosition();
    SetSortMode(mode);
    FillNameList(book_.Store().CurrentGroup());
    UpdateCounts();
    StoreSortMode(mode);
    // The same entry stays chosen in its new place, when the new order lists it.
    if (shown > 0)
        ShowEntryAt(shown);
}

void CMainDlg::OnSortByFirstName() {
    ChangeSortMode(SortByFirstName);
}
void CMainDlg::OnSortByLastName() {
    ChangeSortMode(SortByLastName);
}
void CMainDlg::OnSortByCompanyName() {
    ChangeSortMode(SortByCompany);
}

void CMainDlg::OnAbout() {
    CAboutDlg about(prompter_, desktop_, this);
    about.SetFeedbackHandler([this] { OpenFeedback(); });
    about.exec();
}

void CMainDlg::OnManual() {
    const QString manual =
        QCoreApplication::applicationDirPath() + QStringLiteral("/manual/index.html");
    if (!QFileInfo::exists(manual) || !desktop_.OpenUrl(QUrl::fromLocalFile(manual))) {
        platform::Tell(prompter_,
                       QStringLiteral("The instruction manual could not be opened:\n%1")
                           .arg(QDir::toNativeSeparators(manual)),
                       mainwindow::AppName(), platform::Icon::Warning);
    }
}

void CMainDlg::OnPrintButton() {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("menu243"));
    FillMenu(menu, PrintButtonMenu(), hooks_);
    const QWidget* button = Control(cmd::ButtonPrint);
    menu.exec(button->mapToGlobal(QPoint(0, button->height())));
}
