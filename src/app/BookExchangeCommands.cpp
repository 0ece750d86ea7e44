/*
 * Turns delimited-file export and import into command outcomes for the window. Export takes two
 * calls: BeginExport stores the completed target in exporting_ and notes in exportAsked_ whether a
 * replace question went out, and Export reads both. Import keeps the open session in importing_
 * between BeginImport and Import. An optional new-group name waits in newGroup_, set by
 * BeginImportGroup and ImportIntoNewGroup. The group is made only when Import runs, and is removed
 * again if it received nothing.
 */
#include "app/BookCommands.h"
#include "groups/GroupCommands.h"

#include <QDir>
#include <QFileInfo>

// Export and import of delimited files: the bytes and their reading are the exchange
// library's; here they become what the window shows.

namespace {

// Every export message carries the caption Export; buttons default to a single OK.
platform::MessageBox ExportMessage(const QString& text, platform::Icon icon,
                                   platform::Buttons buttons = platform::Buttons::Ok) {
    return {text, QStringLiteral("Export"), icon, buttons};
}

} // namespace

CCommandOutcome CBookCommands::BeginExport(const QString& chosen, int filter) {
    exporting_ = exchange::CompleteExportName(chosen, filter);
    CCommandOutcome outcome =
        CCommandOutcome::Done(false, CCommandOutcome::None, CCommandOutcome::kKeepSelection);
    // The dialog asked about the name as typed; a name it never saw is asked about here.
    exportAsked_ = exporting_.completed && QFileInfo::exists(exporting_.path);
    // With no question asked, the outcome is done without a message and the window goes straight
    // on to Export, which then ignores the answer it is given.
    if (exportAsked_)
        outcome.messages.push_back(
            ExportMessage(QStringLiteral("%1 already exists.\nDo you want to replace it?")
                              .arg(QDir::toNativeSeparators(exporting_.path)),
                          platform::Icon::Warning, platform::Buttons::YesNo));
    return outcome;
}

CCommandOutcome CBookCommands::Export(platform::Answer answer) {
    // A No to the replace question gives the default outcome: not done, no message, nothing
    // written.
    if (exportAsked_ && answer != platform::Answer::Yes)
        return {};
    CCommandOutcome outcome =
        CCommandOutcome::Done(false, CCommandOutcome::None, CCommandOutcome::kKeepSelection);
    QString error;
    // The current group is written as it stands in the store, in the layout that BeginExport got
    // together with the completed path.
    if (exchange::ExportToFile(exporting_.path, Store().Group(Store().CurrentGroup()),
                               exporting_.layout, error)) {
        outcome.messages.push_back(
            ExportMessage(QStringLiteral("Export Complete"), platform::Icon::Information));
        return outcome;
    }
    // A failure keeps its Stop message but marks the outcome not done; changed stays false either
    // way, as exporting leaves the book as it was.
    outcome.done = false;
    outcome.messages.push_back(ExportMessage(
        QStringLiteral("The export could not be written to\n%1\n\n%2\n\nNothing was exported; "
                       "a file that was there before is unchanged.")
            .arg(QDir::toNativeSeparators(exporting_.path), error),
        platform::Icon::Stop));
    return outcome;
}

CCommandOutcome CBookCommands::BeginImport(const QString& path, exchange::ImportFormat format,
                                           platform::WorkProgress* progress) {
    // BeginImport clears the name, so ImportIntoNewGroup must come after BeginImport for its name
    // to count.
    newGroup_.reset();
    platform::MessageBox refusal;
    importing_ =
        exchange::CImportSession::Open(path, Store().GetCodePage(), refusal, format, progress);
    CCommandOutcome outcome;
    if (!importing_) {
        // A refusal that comes from the user cancelling the progress is not shown; any other
        // refusal is.
        if (progress == nullptr || !progress->Cancelled())
            outcome.messages.push_back(refusal);
        return outcome;
    }
    outcome.done = true;
    return outcome;
}

CCommandOutcome CBookCommands::BeginImportGroup(const QString& offered) {
    newGroup_.reset();
    // Puts the offered name, converted to the book's code page, where the name dialog edits it;
    // any name taken earlier is dropped.
    Store().GroupNameText = TextCodec(Store().GetCodePage()).FromUi(offered);
    return CCommandOutcome::Done(false, CCommandOutcome::None, CCommandOutcome::kKeepSelection);
}

void CBookCommands::ImportIntoNewGroup() {
    // Copies GroupNameText as it stands once the dialog said OK; the name is not checked against
    // other groups here.
    newGroup_ = Store().GroupNameText;
}

bool CBookCommands::OpenNewGroup() {
    if (!newGroup_)
        return false;
    // Import reads CurrentGroup right after this call, so its records go to whatever group is
    // current once this one is appended.
    groups::AppendGroup(Store(), *newGroup_);
    newGroup_.reset();
    return true;
}

CCommandOutcome CBookCommands::Import() {
    if (!importing_)
        return {};
    // Remembered so that a group made for an import that brought nothing can be removed and the
    // earlier group made current again.
    const int before = Store().CurrentGroup();
    const bool made = OpenNewGroup();
    const exchange::CImportResult result = importing_->ImportInto(Store(), Store().CurrentGroup());
    // The session is used up: a second Import without a new BeginImport returns an empty outcome.
    importing_.reset();
    // Only a group this call made is removed; RemoveLastGroup reaches it because it was appended
    // last.
    if (made && result.imported == 0) {
        Store().RemoveLastGroup();
        Store().SetCurrentGroup(before);
    }
    // A delimited import reports only added records; the group recorded is the one current after
    // any removal.
    lastImport_ = {result.imported, 0, 0, Store().CurrentGroup()};
    if (result.imported > 0)
        selected_ = 0; // positions moved: the new entries came in front
    constexpr unsigned kGroups =
        CCommandOutcome::GroupSelector | CCommandOutcome::GroupCommands | CCommandOutcome::Card;
    // Example: 5 records into a new group give changed, NameList plus the group refreshes and
    // select 0; 0 records give NameList only, nothing changed, selection kept, and the empty group
    // already gone.
    CCommandOutcome outcome = CCommandOutcome::Done(
        result.imported > 0,
        CCommandOutcome::NameList | (made && result.imported > 0 ? kGroups : CCommandOutcome::None),
        result.imported > 0 ? 0 : CCommandOutcome::kKeepSelection);
    // The session's report is added only when it yields one.
    if (const auto report = exchange::CImportSession::Report(result))
        outcome.messages.push_back(*report);
    return outcome;
}
