/*
 * Handles the main window's commands by pairing dialogs with the command object. Most handlers
 * start a step on commands_ and pass its outcome to Apply, whose bool result decides whether to go
 * on. They then run a modal dialog over the store's working entry, labels or settings, and report
 * the result through a second commands_ call that is applied in turn. Group naming repeats
 * AskGroupName until the command stops refusing the name or the user cancels. Modeless search and
 * compose windows are kept in searchDlg_ and composeDlg_, with their toolbar button disabled while
 * they are open.
 */
#include "app/AboutDlg.h"
#include "app/GroupSelector.h"
#include "app/MainDlg.h"
#include "app/MainWindowLook.h"
#include "app/NameListBox.h"
#include "app/PasswordSetupDlg.h"
#include "controls/CommandIds.h"
#include "display/ButtonDialog.h"
#include "editor/AddPS.h"
#include "groups/GroupEditorDlg.h"
#include "groups/GroupNameDlg.h"
#include "groups/SearchDlg.h"
#include "mail/ComposeDlg.h"
#include "mail/MailSettings.h"
#include "platform/Desktop.h"
#include "platform/ProgramFiles.h"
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
    // The sheet edits the entry BeginAdd returns; Added is reported only when the sheet is
    // accepted.
    CAddPS sheet(commands_.BeginAdd(), book_.Labels(), TextCodec(book_.Store().GetCodePage()),
                 prompter_, this);
    if (sheet.exec() != QDialog::Accepted)
        return;
    Apply(commands_.Added());
}

void CMainDlg::OnEditEntry() {
    SyncSelection();
    // A false Apply means the edit was refused, so no sheet is shown.
    if (!Apply(commands_.BeginEdit()))
        return;
    CGroupStore& store = book_.Store();
    // The sheet edits the store's working entry in place; Edited is reported only after
    // acceptance.
    CAddPS sheet(store.WorkingEntry(), book_.Labels(), TextCodec(store.GetCodePage()), prompter_,
                 this);
    if (sheet.exec() != QDialog::Accepted)
        return;
    Apply(commands_.Edited());
}

namespace {

// A name the group commands refused: asked for again, with what was typed.
bool IsNameRefusal(const CCommandOutcome& outcome) {
    // Only a not-done outcome with exactly one message captioned "Group Name" counts, so any other
    // failure, and any success, ends the naming loop.
    return !outcome.done && outcome.messages.size() == 1 &&
           outcome.messages.front().caption == QStringLiteral("Group Name");
}

} // namespace

void CMainDlg::OnAddGroup() {
    if (!Apply(commands_.BeginAddGroup()))
        return;
    // Cancelling the name dialog ends the loop without calling AddGroup.
    while (AskGroupName()) {
        const CCommandOutcome added = commands_.AddGroup();
        Apply(added);
        if (!IsNameRefusal(added))
            return;
    }
}

void CMainDlg::OnDeleteGroup() {
    const CCommandOutcome question = commands_.BeginDeleteGroup();
    // A not-done outcome returns without being applied; a done one must carry at least one
    // message, and DeleteGroup gets the answer to its first.
    if (!question.done)
        return;
    Apply(commands_.DeleteGroup(prompter_.Message(question.messages.front())));
}

void CMainDlg::OnRenameGroup() {
    // This outcome is applied but does not gate the loop, so the name dialog opens whatever it
    // returns.
    Apply(commands_.BeginRenameGroup());
    while (AskGroupName()) {
        const CCommandOutcome renamed = commands_.RenameGroup();
        Apply(renamed);
        if (!IsNameRefusal(renamed))
            return;
    }
}

bool CMainDlg::AskGroupName() {
    CGroupStore& store = book_.Store();
    // The dialog is built on the store's GroupNameText; callers run their group command only when
    // this returns true, that is, on acceptance.
    CGroupNameDlg dialog(store.GroupNameText, TextCodec(store.GetCodePage()), prompter_, this);
    return dialog.exec() == QDialog::Accepted;
}

void CMainDlg::OnEmail() {
    PlayAnimation();
    // Open may return null, and then the Email button stays enabled; otherwise it stays disabled
    // until ComposeClosed clears composeDlg_.
    if (CComposeDlg* window = CComposeDlg::Open(ComposeMode::Normal, this, prompter_, clock_,
                                                CMailSettings::Load(), this, &Secrets())) {
        composeDlg_ = window;
        if (QWidget* email = Control(cmd::ButtonEmail))
            email->setEnabled(false);
    }
}

void CMainDlg::OpenFeedback(QWidget* aboutBox) {
    // Nothing is stored in composeDlg_ and the Email button is untouched; OnAbout moves any
    // still-visible compose windows among the box's children to this window.
    CComposeDlg::Open(ComposeMode::Feedback, nullptr, prompter_, clock_, CMailSettings::Load(),
                      aboutBox, &Secrets());
}

void CMainDlg::OnSettings() {
    CSettingsDlg settings(prompter_, Secrets(), preferences_.fontFace,
                          QFileInfo(book_.Path()).absolutePath(), this);
    if (settings.exec() != QDialog::Accepted)
        return;
    // Preferences change only on acceptance, and the display is restyled and repainted with them.
    settings.ApplyTo(preferences_);
    ApplyDisplayStyle();
    display_->update();
}

void CMainDlg::OnFieldLabels() {
    CFieldLabelDlg editor(book_.Labels(), TextCodec(book_.Store().GetCodePage()), prompter_, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    Apply(commands_.LabelsChanged(editor.Labels()));
}

void CMainDlg::OnPassword() {
    // accepted holds the last outcome the dialog's callback got, so Apply acts on the attempt that
    // closed it; the first argument tells the dialog whether a password is set.
    CCommandOutcome accepted;
    CPasswordSetupDlg setup(
        !book_.password.empty(),
        [this, &accepted](const QString& old, const QString& typed, const QString& confirm) {
            accepted = commands_.ChangePassword(old, typed, confirm);
            return accepted;
        },
        prompter_, this);
    if (setup.exec() == QDialog::Accepted)
        Apply(accepted); // the dialog has shown the refusals; this saves the book
}

void CMainDlg::OnFind() {
    PlayAnimation();
    // The window is modeless; searchDlg_ and the disabled Find button stay so until SearchClosed
    // resets both.
    searchDlg_ = new CSearchDlg(*this, this);
    if (QWidget* find = Control(cmd::ButtonFind))
        find->setEnabled(false);
    searchDlg_->show();
}

void CMainDlg::OnSwapEntries() {
    {
        // The editor is in its own scope, so it is destroyed before GroupsEdited is applied.
        CGroupEditorDlg editor(book_.Store(), prompter_, this);
        editor.exec();
    }
    // However the editor closed, the lists may have changed.
    Apply(commands_.GroupsEdited());
}

void CMainDlg::OnDeleteEntry() {
    PlayAnimation();
    SyncSelection();
    CCommandOutcome question = commands_.BeginDelete();
    // A not-done outcome is still applied before returning; a done one must hold a message, whose
    // answer goes to Delete.
    if (!question.done) {
        Apply(question);
        return;
    }
    const platform::Answer answer = prompter_.Message(question.messages.front());
    Apply(commands_.Delete(answer));
}

void CMainDlg::ChangeSortMode(int mode) {
    // The shown entry stays chosen in its new place, when the new order lists it.
    commands_.SetSelected(display_->isHidden() ? 0 : SelectedPosition());
    Apply(commands_.ChangeSortMode(mode));
    // The mode is stored after the change is applied, whatever the outcome.
    StoreSortMode(mode);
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
    // The handler captures about by reference, which holds only while exec runs.
    about.SetFeedbackHandler([this, &about] { OpenFeedback(&about); });
    about.exec();
    // A feedback window still open outlives the box, or its draft would be lost.
    for (CComposeDlg* feedback : about.findChildren<CComposeDlg*>(Qt::FindDirectChildrenOnly)) {
        // One already ended (sent or cancelled) is hidden and on its way out.
        if (!feedback->isVisible())
            continue;
        const QRect place = feedback->geometry();
        // Passing the window's own flags keeps it a top-level window; geometry is saved and
        // restored around the move, and show is needed because setParent hides a widget.
        feedback->setParent(this, feedback->windowFlags());
        feedback->setGeometry(place);
        feedback->show();
    }
}

void CMainDlg::OnManual() {
    // Beside the program in the build folder; in the documentation folder installed.
    const QStringList places = platform::ProgramFileCandidates(platform::ProgramFile::Manual,
                                                               QStringLiteral("manual/index.html"));
    // places must not be empty; its first entry is the fallback, so when no candidate exists the
    // warning names that first path.
    QString manual = places.front();
    for (const QString& place : places)
        if (QFileInfo::exists(place)) {
            manual = place;
            break;
        }
    // One warning covers both a missing file and a failed open.
    if (!QFileInfo::exists(manual) || !desktop_.OpenUrl(QUrl::fromLocalFile(manual))) {
        platform::Tell(prompter_,
                       QStringLiteral("The instruction manual could not be opened:\n%1")
                           .arg(QDir::toNativeSeparators(manual)),
                       mainwindow::AppName(), platform::Icon::Warning);
    }
}

void CMainDlg::OnPrintButton() {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("menu%1").arg(cmd::MenuPrintButton));
    FillMenu(menu, PrintButtonMenu(), hooks_);
    const QWidget* button = Control(cmd::ButtonPrint);
    // Control(cmd::ButtonPrint) must return a widget here; the menu opens at the button's
    // bottom-left corner.
    menu.exec(button->mapToGlobal(QPoint(0, button->height())));
}
