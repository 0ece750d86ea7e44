/*
 * Runs New, Open, Save, Save As and Backup by asking for a data-file path, checking through claim_
 * that no other window holds that book, and applying the matching command outcome. A claim from
 * PrepareClaim is adopted only after the command's outcome was applied successfully, and New and
 * Open then reload through SwitchBook. Without claim_, PrepareClaim returns a pending claim marked
 * sameBook and AdoptClaim does nothing.
 */
#include "app/MainDlg.h"
#include "app/MainWindowLook.h"
#include "platform/Prompter.h"

#include <QDir>
#include <QFileInfo>

// The File menu's commands on the data file as a whole.

std::optional<QString> CMainDlg::AskDataFile(const QString& title, bool save,
                                             bool confirmOverwrite) {
    platform::FileDialogRequest request;
    request.caption = title;
    // The dialog opens in the current book's folder with data.dat suggested.
    request.directory = QFileInfo(book_.Path()).absolutePath();
    request.fileName = QStringLiteral("data.dat");
    request.filters = {QStringLiteral("Orvanta data (*.dat)")};
    request.defaultSuffix = QStringLiteral("dat");
    request.confirmOverwrite = confirmOverwrite;
    return save ? prompter_.SaveFileName(request) : prompter_.OpenFileName(request);
}

CBookClaim::Pending CMainDlg::PrepareClaim(const QString& path) {
    if (claim_ == nullptr) {
        CBookClaim::Pending pending;
        pending.sameBook = true; // nothing to move
        return pending;
    }
    CBookClaim::Pending pending = claim_->Prepare(path);
    // A book held by another window is reported here; every caller returns on heldByOther without
    // applying its command.
    if (pending.heldByOther) {
        platform::Tell(prompter_,
                       QStringLiteral("The address book\n%1\nis open in another Orvanta window. "
                                      "Close it there first.")
                           .arg(QDir::toNativeSeparators(path)),
                       mainwindow::AppName(), platform::Icon::Warning);
    }
    return pending;
}

void CMainDlg::AdoptClaim(CBookClaim::Pending pending) {
    if (claim_ != nullptr)
        claim_->Adopt(std::move(pending));
}

void CMainDlg::SwitchBook() {
    if (!LoadBook(0)) {
        // The other book's password was refused: its contents stay unseen, and the
        // book left behind was saved before.
        finished_ = true;
        done(QDialog::Rejected);
    }
}

void CMainDlg::SwitchToFile(const QString& title, bool create) {
    const std::optional<QString> path = AskDataFile(title, create);
    if (!path)
        return;
    // The claim is checked before the command, so a book held elsewhere stops the switch before
    // BeginNew or BeginOpen runs.
    CBookClaim::Pending claim = PrepareClaim(*path);
    if (claim.heldByOther ||
        !Apply(create ? commands_.BeginNew(*path) : commands_.BeginOpen(*path)))
        return;
    // The claim moves to the new path only once the command was accepted; the book is then loaded.
    AdoptClaim(std::move(claim));
    SwitchBook();
}

void CMainDlg::OnFileNew() {
    SwitchToFile(QStringLiteral("New"), true);
}

void CMainDlg::OnFileOpen() {
    SwitchToFile(QStringLiteral("Open"), false);
}

void CMainDlg::OnFileSave() {
    Apply(commands_.SaveBook());
}

void CMainDlg::OnFileSaveAs() {
    const std::optional<QString> path = AskDataFile(QStringLiteral("Save As"), true);
    if (!path)
        return;
    CBookClaim::Pending claim = PrepareClaim(*path);
    if (claim.heldByOther || !Apply(commands_.SaveBookAs(*path)))
        return;
    AdoptClaim(std::move(claim));
}

void CMainDlg::OnFileBackup() {
    // The book's own file is refused before any question whether to replace it.
    const std::optional<QString> path = AskDataFile(QStringLiteral("Backup"), true, false);
    if (!path)
        return;
    // A refusal is applied and ends the backup; a done outcome may carry one message whose answer
    // goes to BackupBook, with Yes assumed when there is none.
    const CCommandOutcome begun = commands_.BeginBackup(*path);
    if (!begun.done) {
        Apply(begun);
        return;
    }
    // Copying over a book another window has open would change it under that window.
    const CBookClaim::Pending claim = PrepareClaim(*path);
    // The claim is only checked and never adopted, so this window's claim stays on its own book.
    if (claim.heldByOther)
        return;
    const platform::Answer answer =
        begun.messages.empty() ? platform::Answer::Yes : prompter_.Message(begun.messages.front());
    Apply(commands_.BackupBook(*path, answer));
}
