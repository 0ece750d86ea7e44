/*
 * Exports the current group, the selected entry or the whole book as a vCard file, and imports
 * vCard files into the book, with the vCard version kept in the profile. An export checks its
 * scope with BeginExportVCard, asks for a file name, takes a copy of the data with TakeVCardExport
 * and writes that copy under a progress window. An import comes from the File menu or straight to
 * ImportVCardFiles from the book claim's import request. It reads the cards under a progress
 * window, checks that their texts fit the book's code page, asks for a group only when NeedsGroup
 * says so, and then imports.
 */
#include "app/MainDlg.h"
#include "controls/CommandIds.h"
#include "controls/UnstorableQuestion.h"
#include "platform/Prompter.h"
#include "settings/Profile.h"
#include "vcard/ShowablePhoto.h"
#include "vcard/VCardEntry.h"

#include <QAction>
#include <QFileInfo>
#include <QTimer>

// vCard export and import from the File menu.

namespace {

// Profile key of the export version, written as 3 or 4 by the two version commands.
const QString kVersionKey = QStringLiteral("VCardVersion");

} // namespace

// Only a stored 3 gives vCard 3.0; a missing key reads as the default 4, and any other value, such
// as 5, also gives 4.0.
vcard::Version CMainDlg::VCardVersion() const {
    return profile_.ReadInt(kVersionKey, 4) == 3 ? vcard::Version::V3 : vcard::Version::V4;
}

// The two version items act as a pair, with exactly one of them checked to match the profile; an
// item MenuAction does not return is skipped.
void CMainDlg::MarkVCardVersion() {
    const bool v4 = VCardVersion() == vcard::Version::V4;
    if (QAction* action = MenuAction(cmd::FileVCardVersion4))
        action->setChecked(v4);
    if (QAction* action = MenuAction(cmd::FileVCardVersion3))
        action->setChecked(!v4);
}

void CMainDlg::OnVCardVersion4() {
    // Written at once, so the next export and the check marks both read the new version.
    profile_.WriteInt(kVersionKey, 4);
    MarkVCardVersion();
}

void CMainDlg::OnVCardVersion3() {
    profile_.WriteInt(kVersionKey, 3);
    MarkVCardVersion();
}

// SyncSelection comes first, so that BeginExportVCard and VCardFileName see the entry the user has
// chosen.
void CMainDlg::ExportVCard(CBookCommands::VCardScope scope) {
    SyncSelection();
    // When Apply returns false, the export ends before any file dialog opens.
    if (!Apply(commands_.BeginExportVCard(scope)))
        return;
    platform::FileDialogRequest request;
    request.caption = VCardVersion() == vcard::Version::V4 ? QStringLiteral("Export vCard 4.0")
                                                           : QStringLiteral("Export vCard 3.0");
    // The save dialog opens in the folder of the book's own file.
    request.directory = QFileInfo(book_.Path()).absolutePath();
    request.fileName = commands_.VCardFileName(scope);
    request.filters = {QStringLiteral("vCard files (*.vcf)")};
    request.defaultSuffix = QStringLiteral("vcf");
    const std::optional<QString> path = prompter_.SaveFileName(request);
    // An empty optional ends the export with nothing written.
    if (!path)
        return;
    // Copied now, written beside the window: the book may change meanwhile.
    const CBookCommands::CVCardExport job = commands_.TakeVCardExport(scope, VCardVersion(), *path);
    CCommandOutcome written;
    // written is filled inside the work function, which is captured by reference, and it is
    // applied only when RunWork returns true.
    if (prompter_.RunWork(request.caption,
                          QStringLiteral("Writing %1...").arg(QFileInfo(*path).fileName()),
                          [&](platform::WorkProgress& progress) {
                              // The static writer works only from the copied job, never from the
                              // live book.
                              written = CBookCommands::WriteVCardExport(job, &progress);
                          }))
        Apply(written);
}

void CMainDlg::OnExportVCardGroup() {
    ExportVCard(CBookCommands::VCardScope::Group);
}

void CMainDlg::OnExportVCardEntry() {
    ExportVCard(CBookCommands::VCardScope::Entry);
}

void CMainDlg::OnExportVCardBook() {
    ExportVCard(CBookCommands::VCardScope::Book);
}

void CMainDlg::OnImportVCard() {
    platform::FileDialogRequest request;
    request.caption = QStringLiteral("Import vCard");
    request.directory = QFileInfo(book_.Path()).absolutePath();
    request.filters = {QStringLiteral("vCard files (*.vcf *.vcard)"),
                       QStringLiteral("All files (*)")};
    const std::optional<QStringList> paths = prompter_.OpenFileNames(request);
    // An empty selection ends here as well; ImportVCardFiles checks again because the claim's
    // import request calls it directly.
    if (!paths || paths->isEmpty())
        return;
    ImportVCardFiles(*paths);
}

void CMainDlg::ImportVCardFiles(const QStringList& files) {
    if (files.isEmpty())
        return;
    // Over a dialog, the import would change the book under it; it waits its turn.
    if (IsInDialog()) {
        // files is captured by value, so the list outlives this call; the retry repeats every 500
        // ms until no dialog is open, and the timer belongs to this window.
        QTimer::singleShot(500, this, [this, files] { ImportVCardFiles(files); });
        return;
    }
    CVCardImport import;
    CCommandOutcome read;
    // The import stops when RunWork returns false or when the read outcome does not apply.
    if (!prompter_.RunWork(QStringLiteral("Import vCard"),
                           QStringLiteral("Reading %1...").arg(QFileInfo(files.front()).fileName()),
                           [&](platform::WorkProgress& progress) {
                               read = commands_.ReadVCards(files, import, &progress);
                           }) ||
        !Apply(read))
        return;
    // All card texts and the suggested group name are joined, so one question covers everything
    // that cannot be stored.
    QString texts;
    for (const vcard::CCard& card : import.cards)
        texts += vcard::CardTexts(card);
    const TextCodec codec(book_.Store().GetCodePage());
    // When AcceptUnstorable returns false, nothing is imported.
    if (!AcceptUnstorable(prompter_, codec, texts + import.groupName))
        return;
    // Cards the book holds already update their entries; only new ones need a group,
    // and the name dialog offers the cards' own.
    if (commands_.NeedsGroup(import)) {
        // This outcome is applied without checking it; AskGroupName alone decides whether the
        // import goes on.
        Apply(commands_.BeginImportGroup(import.groupName));
        if (!AskGroupName())
            return;
        commands_.ImportIntoNewGroup();
    }
    // MakeShowable is handed over as the function that prepares each card's photo.
    Apply(commands_.ImportVCards(import, vcard::MakeShowable));
}
