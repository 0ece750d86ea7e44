/*
 * Wraps the groups library's operations in command outcomes, adding name checks, messages and the
 * upkeep of group ties in the sync state file. Adding and deleting go through the file: the change
 * carries a save report and a reload report, and Reloaded turns the reload into messages and a
 * fatal flag. Renaming only changes the store and marks the book changed for the next save. After
 * a delete or a rename, the group's tie is looked up by its user-visible name, taken before the
 * change.
 */
#include "app/BookCommands.h"
#include "carddav/SyncAccount.h"
#include "carddav/SyncTie.h"
#include "groups/GroupCommands.h"
#include "store/TextCodec.h"

#include <optional>

// The group commands of the command layer: the rules are the groups' own; here they
// become what the window shows.

namespace {

// Everything that names or lists groups, and the current group's entries.
constexpr unsigned kAllGroups = CCommandOutcome::GroupSelector | CCommandOutcome::NameList |
                                CCommandOutcome::GroupCommands | CCommandOutcome::Card;

platform::MessageBox SaveFailure(const CSaveReport& report) {
    return {report.text, report.caption, platform::Icon::Stop, platform::Buttons::Ok};
}

// The group changed, but the address book it syncs with could not be told.
platform::MessageBox TieNotFollowed(const QString& error) {
    return {error + QStringLiteral("\n\nCheck under Options, Sync Account, which address book "
                                   "the group syncs with."),
            carddav::kAccountCaption, platform::Icon::Warning, platform::Buttons::Ok};
}

// The save's error comes first, then the general failure, since messages are shown in order.
void AddGroupFailed(CCommandOutcome& outcome, const CSaveReport& report) {
    outcome.messages.push_back(SaveFailure(report));
    outcome.messages.push_back({QStringLiteral("Add group failed"), QStringLiteral("Orvanta"),
                                platform::Icon::None, platform::Buttons::Ok});
}

// An add or a delete that reached the file: what its reload said.
CCommandOutcome Reloaded(const groups::CGroupChange& change) {
    // Group positions may have shifted, so nothing is selected and everything that lists groups is
    // refreshed; changed stays false, as the change is already on file.
    CCommandOutcome outcome = CCommandOutcome::Done(false, kAllGroups, 0);
    const CLoadReport& reload = change.reload;
    if (reload.outcome != CLoadReport::Outcome::Ok)
        outcome.messages.push_back(
            {reload.text, reload.caption, reload.icon, platform::Buttons::Ok});
    // A fatal reload ends the program once these messages are shown.
    outcome.fatal = reload.IsFatal();
    return outcome;
}

// A name no group can take: empty (blanks only), or one another group has already,
// the fixed groups included, in any case. Two groups of one name could not be told
// apart, in the selector or on the command line.
std::optional<platform::MessageBox> RefusedName(const CGroupStore& store, std::string_view name,
                                                int except) {
    const TextCodec codec(store.GetCodePage());
    // Names are compared as the user reads them: cleaned, decoded from the code page and trimmed,
    // then compared without case, so " Work" and "WORK" clash.
    const QString wanted = codec.ToUi(groups::CleanGroupName(name)).trimmed();
    const QString caption = QStringLiteral("Group Name");
    if (wanted.isEmpty())
        return platform::MessageBox{QStringLiteral("A group needs a name. Type one, or choose "
                                                   "Cancel."),
                                    caption, platform::Icon::Warning, platform::Buttons::Ok};
    // except skips the group being renamed, so keeping its name or changing only its case passes;
    // AddGroup passes -1 so that every group is checked.
    for (int group = 0; group < store.GetGroupCount(); ++group) {
        if (group != except &&
            codec.ToUi(store.GroupName(group)).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return platform::MessageBox{
                QStringLiteral("There is already a group named \"%1\". Type another name.")
                    .arg(codec.ToUi(store.GroupName(group))),
                caption, platform::Icon::Warning, platform::Buttons::Ok};
    }
    return std::nullopt;
}

CCommandOutcome Refused(const platform::MessageBox& box) {
    CCommandOutcome outcome;
    outcome.messages.push_back(box);
    return outcome;
}

} // namespace

CCommandOutcome CBookCommands::BeginAddGroup() {
    CCommandOutcome outcome;
    // The book is saved before the name dialog opens; a failed save stops the add before anything
    // is asked.
    const CSaveReport saved = book_.Save();
    if (!saved.ok) {
        AddGroupFailed(outcome, saved);
        return outcome;
    }
    // Emptied because AddGroup later reads the name the dialog leaves here.
    Store().GroupNameText.clear();
    outcome.done = true;
    return outcome;
}

CCommandOutcome CBookCommands::AddGroup() {
    if (const auto refused = RefusedName(Store(), Store().GroupNameText, -1))
        return Refused(*refused);
    // The group is made only after its name passed the check; a failed change reports its save.
    const groups::CGroupChange change = groups::AddGroup(book_, Store().GroupNameText);
    if (!change.done) {
        CCommandOutcome outcome;
        AddGroupFailed(outcome, change.save);
        return outcome;
    }
    selected_ = 0;
    return Reloaded(change);
}

CCommandOutcome CBookCommands::BeginDeleteGroup() {
    CCommandOutcome outcome;
    // A group that cannot be deleted gives a not-done outcome with no message.
    if (!groups::CanDeleteGroup(Store().CurrentGroup()))
        return outcome;
    outcome.done = true;
    outcome.messages.push_back(groups::DeleteGroupQuestion(CurrentGroupName()));
    return outcome;
}

CCommandOutcome CBookCommands::DeleteGroup(platform::Answer answer) {
    CCommandOutcome outcome;
    if (answer != platform::Answer::Yes)
        return outcome;
    // Taken before deleting: the tie in the state file is found by this name, and afterwards the
    // current group is another one.
    const QString name = CurrentGroupName();
    const groups::CGroupChange change = groups::DeleteGroup(book_, Store().CurrentGroup());
    if (!change.done) {
        // A change that was not done although its save succeeded shows nothing.
        if (!change.save.ok)
            outcome.messages.push_back(SaveFailure(change.save));
        return outcome;
    }
    selected_ = 0;
    outcome = Reloaded(change);
    QString error;
    // A failed untie does not undo the delete; it only adds a warning.
    if (!carddav::UntieGroupInFile(SyncStatePath(), name, error))
        outcome.messages.push_back(TieNotFollowed(error));
    return outcome;
}

CCommandOutcome CBookCommands::BeginRenameGroup() {
    // The stored name, still in the code page, is what the dialog shows and edits.
    Store().GroupNameText = Store().GroupName(Store().CurrentGroup());
    return CCommandOutcome::Done(false, CCommandOutcome::None, CCommandOutcome::kKeepSelection);
}

CCommandOutcome CBookCommands::RenameGroup() {
    if (const auto refused = RefusedName(Store(), Store().GroupNameText, Store().CurrentGroup()))
        return Refused(*refused);
    // The old user-visible name keys the tie to move; CurrentGroupName after the rename gives the
    // new one.
    const QString from = CurrentGroupName();
    groups::RenameGroup(book_, Store().CurrentGroup(), Store().GroupNameText);
    // A rename keeps entries and their positions, so the selection stays and only the selector and
    // card are refreshed; changed asks for a save.
    CCommandOutcome outcome =
        CCommandOutcome::Done(true, CCommandOutcome::GroupSelector | CCommandOutcome::Card,
                              CCommandOutcome::kKeepSelection);
    QString error;
    if (!carddav::RenameTieInFile(SyncStatePath(), from, CurrentGroupName(), error))
        outcome.messages.push_back(TieNotFollowed(error));
    return outcome;
}
