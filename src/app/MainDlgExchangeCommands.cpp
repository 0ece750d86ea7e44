#include "app/MainDlg.h"
#include "exchange/ImportDlg.h"
#include "platform/Prompter.h"

#include <QFileInfo>

// Export and Import of the File menu: the window asks for the file and runs the
// mapping dialog; the commands write and read.

void CMainDlg::OnExport() {
    platform::FileDialogRequest request;
    request.caption = QStringLiteral("Export");
    request.filters = exchange::ExportFilters();
    const std::optional<platform::FileChoice> choice = prompter_.SaveFileChoice(request);
    if (!choice)
        return;
    const CCommandOutcome begun = commands_.BeginExport(choice->path, choice->filter);
    const platform::Answer answer =
        begun.messages.empty() ? platform::Answer::Yes : prompter_.Message(begun.messages.front());
    Apply(commands_.Export(answer));
}

void CMainDlg::OnImport() {
    platform::FileDialogRequest request;
    request.caption = QStringLiteral("Import");
    request.filters = {QStringLiteral("Comma Separated (*.csv)"),
                       QStringLiteral("Tab Delimited (*.txt *.tab)"),
                       QStringLiteral("All files (*)")};
    const std::optional<QString> path = prompter_.OpenFileName(request);
    if (!path)
        return;
    CCommandOutcome opened;
    if (!prompter_.RunWork(QStringLiteral("Import"),
                           QStringLiteral("Reading %1...").arg(QFileInfo(*path).fileName()),
                           [&](platform::WorkProgress& progress) {
                               opened = commands_.BeginImport(*path, exchange::ImportFormat::None,
                                                              &progress);
                           }) ||
        !Apply(opened))
        return;
    // The entries go to a new group when the user names one, else to the current group.
    Apply(commands_.BeginImportGroup({}));
    if (AskGroupName())
        commands_.ImportIntoNewGroup();
    exchange::CImportSession* session = commands_.Importing();
    if (session == nullptr)
        return;
    PlayAnimation();
    CImportDlg dialog(*session, TextCodec(book_.Store().GetCodePage()), prompter_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    Apply(commands_.Import());
}
