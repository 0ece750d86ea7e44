#include "app/BookCommands.h"

#include "carddav/SyncMatch.h"
#include "carddav/SyncTie.h"
#include "store/TextCodec.h"
#include "vcard/VCardEntry.h"

namespace {

constexpr auto Done = &CCommandOutcome::Done;

} // namespace

const CEntry* CBookCommands::SelectedEntry() const {
    const CGroupStore& store = book_.Store();
    return selected_ > 0 ? store.Group(store.CurrentGroup()).EntryAt(selected_) : nullptr;
}

CCommandOutcome CBookCommands::NothingSelected() const {
    CCommandOutcome outcome;
    outcome.messages.push_back(platform::MessageBox{QStringLiteral("You must select a name"),
                                                    QStringLiteral("Oops..."), platform::Icon::None,
                                                    platform::Buttons::Ok});
    return outcome;
}

CEntry& CBookCommands::BeginAdd() {
    CEntry& entry = Store().WorkingEntry();
    entry.Clear();
    return entry;
}

CCommandOutcome CBookCommands::Added() {
    if (!Store().AddEntry(Store().WorkingEntry()))
        return {};
    // New entries go in front.
    selected_ = 1;
    return Done(true, CCommandOutcome::NameList, 1);
}

CCommandOutcome CBookCommands::BeginEdit() {
    const CEntry* stored = SelectedEntry();
    if (stored == nullptr)
        return NothingSelected();
    Store().WorkingEntry() = *stored;
    return Done(false, CCommandOutcome::None, CCommandOutcome::kKeepSelection);
}

CCommandOutcome CBookCommands::Edited() {
    const CEntry* before = SelectedEntry();
    if (before == nullptr)
        return {};
    CEntry edited = Store().WorkingEntry();
    const std::string group = Store().GroupName(Store().CurrentGroup());
    const CodePage page = Store().GetCodePage();
    vcard::KeepCardUid(*before, group, edited, group, TextCodec(page));
    const QString was = carddav::EntryFingerprint(*before, group, page);
    const QString is = carddav::EntryFingerprint(edited, group, page);
    if (!Store().ReplaceEntry(selected_, std::move(edited)))
        return {};
    // The card the entry synced as is known by this edit, not by the names it may have
    // changed. Not recorded (a state file that cannot be read or written, which the
    // next sync reports), the sync still pairs it by its names.
    // An edit that leaves what syncs as it was has nothing to record.
    if (was != is) {
        QString error;
        carddav::RecordEditInFile(SyncStatePath(), CurrentGroupName(), was, is, error);
    }
    return Done(true, CCommandOutcome::NameList, selected_);
}

CCommandOutcome CBookCommands::BeginDelete() {
    if (selected_ == 0)
        return NothingSelected();
    // The text the user sees in the list; an empty group's item stands for no entry.
    const CEntry* entry = SelectedEntry();
    std::optional<std::string> listed;
    if (entry != nullptr)
        listed = NameListText(*entry, Store().GetSortMode());
    const std::string shown = listed.value_or(std::string(CEntry::kPlaceholderName));
    CCommandOutcome outcome;
    outcome.done = true;
    outcome.messages.push_back(platform::MessageBox{
        QStringLiteral("Do you really want to delete [") +
            TextCodec(Store().GetCodePage()).ToUi(shown) + QStringLiteral("] ?"),
        QStringLiteral("Confirmation"), platform::Icon::Question, platform::Buttons::YesNo});
    return outcome;
}

CCommandOutcome CBookCommands::Delete(platform::Answer answer) {
    const CEntry* entry = SelectedEntry();
    // The "{ EMPTY }" item of an empty group stands for no entry: nothing to remove.
    if (answer != platform::Answer::Yes || entry == nullptr || entry->IsPlaceholder() ||
        !Store().DeleteEntry(selected_))
        return {};
    selected_ = 0;
    return Done(true, CCommandOutcome::NameList, 0);
}

CCommandOutcome CBookCommands::ChangeSortMode(int mode) {
    Store().SetSortMode(mode);
    return Done(false, CCommandOutcome::NameList | CCommandOutcome::SortOrder, selected_);
}

CCommandOutcome CBookCommands::SetSortMode(int mode) {
    Store().SetSortMode(mode);
    return Done(false, CCommandOutcome::SortOrder, CCommandOutcome::kKeepSelection);
}

CCommandOutcome CBookCommands::ShowFound(int group, int position) {
    if (group != Store().CurrentGroup())
        return {};
    selected_ = position;
    return Done(false, CCommandOutcome::NameList, position);
}

CCommandOutcome CBookCommands::ChangeGroup(int group) {
    Store().SetCurrentGroup(group);
    selected_ = 0;
    return Done(false,
                CCommandOutcome::NameList | CCommandOutcome::GroupCommands | CCommandOutcome::Card,
                0);
}

CCommandOutcome CBookCommands::LabelsChanged(const CFieldLabels& labels) {
    book_.Labels() = labels;
    return Done(true, CCommandOutcome::Card, CCommandOutcome::kKeepSelection);
}

CCommandOutcome CBookCommands::GroupsEdited() {
    // Positions in the current group may have shifted: nothing stays selected.
    selected_ = 0;
    return Done(true, CCommandOutcome::NameList, 0);
}

CCommandOutcome CBookCommands::ChangePassword(const QString& old, const QString& typed,
                                              const QString& confirm) {
    const TextCodec codec(Store().GetCodePage());
    const auto refused = [](const QString& text, platform::Icon icon) {
        CCommandOutcome outcome;
        outcome.messages.push_back(
            platform::MessageBox{text, QStringLiteral("Orvanta"), icon, platform::Buttons::Ok});
        return outcome;
    };
    // A character the code page lacks would be compared as '?', and match one.
    if (!codec.Unstorable(old).isEmpty() || codec.FromUi(old) != book_.password)
        return refused(QStringLiteral("You entered wrong old password."), platform::Icon::None);
    if (typed != confirm) {
        return refused(QStringLiteral("The new and confirmed password don't match.\n\n"
                                      "Please try again."),
                       platform::Icon::None);
    }
    // Stored as '?', such a character would let any other one in its place through;
    // better a password the user chooses again than one weaker than it looks.
    if (const QString lost = codec.Unstorable(typed); !lost.isEmpty()) {
        return refused(QStringLiteral("This address book is kept in the Windows-1252 code page, "
                                      "which has no place for these characters: %1\nPlease "
                                      "choose a password without them.")
                           .arg(lost),
                       platform::Icon::Warning);
    }
    book_.password = codec.FromUi(typed);
    return Done(true, CCommandOutcome::None, CCommandOutcome::kKeepSelection);
}
