#include "groups/GroupCommands.h"

#include "editor/TypedText.h"
#include "platform/Prompter.h"
#include "store/ContactBook.h"

#include <vector>

namespace groups {

namespace {

// The lists and names of a store taken out of it, to be put back in another
// arrangement; moving lists moves no entry.
struct Groups {
    std::vector<CGroupList> lists;
    std::vector<std::string> names;
};

Groups TakeGroups(CGroupStore& store) {
    Groups taken;
    const int count = store.GetGroupCount();
    taken.lists.reserve(std::size_t(count));
    taken.names.reserve(std::size_t(count));
    for (int group = 0; group < count; ++group) {
        taken.lists.push_back(std::move(store.Group(group)));
        taken.names.push_back(store.GroupName(group));
    }
    return taken;
}

void PutGroups(CGroupStore& store, Groups& groups) {
    store.Reset(int(groups.lists.size()));
    for (std::size_t group = 0; group < groups.lists.size(); ++group) {
        store.Group(int(group)) = std::move(groups.lists[group]);
        store.SetGroupName(int(group), std::move(groups.names[group]));
    }
}

// A full save; a failure is told with a stop box.
bool SaveOrTell(CContactBook& book, platform::Prompter& prompter) {
    const CSaveReport report = book.Save();
    if (!report.ok)
        platform::Tell(prompter, report.text, report.caption, platform::Icon::Stop);
    return report.ok;
}

// Loads the file just saved, so that memory is what the loader read; a file that
// cannot be read back ends the program, as it does at start.
void Reload(CContactBook& book, platform::Prompter& prompter) {
    const CLoadReport report = book.LoadGroups();
    if (report.IsFatal())
        platform::FailFatal(prompter, report.text, report.caption);
    if (report.outcome == CLoadReport::Outcome::Warning)
        platform::Tell(prompter, report.text, report.caption, report.icon);
}

} // namespace

std::string CleanGroupName(std::string_view name) {
    return DropControlBytes(name);
}

bool SaveBeforeAddGroup(CContactBook& book, platform::Prompter& prompter) {
    if (SaveOrTell(book, prompter))
        return true;
    platform::Tell(prompter, QStringLiteral("Add group failed"), QStringLiteral("Orvanta"),
                   platform::Icon::None);
    return false;
}

int AddGroup(CContactBook& book, platform::Prompter& prompter, std::string_view typed) {
    CGroupStore& store = book.Store();
    const std::string name = CleanGroupName(typed);
    const int current = store.CurrentGroup();

    Groups groups = TakeGroups(store);
    groups.lists.emplace_back();
    groups.names.push_back(name);
    // One record with nothing in it: the loader makes it the group's placeholder.
    CEntry empty;
    empty.SetGroupName(name);
    bool ok = false;
    groups.lists.back().InsertEntry(1, std::move(empty), ok);
    PutGroups(store, groups);
    store.GroupNameText = name;

    if (!SaveOrTell(book, prompter)) {
        Groups back = TakeGroups(store);
        back.lists.pop_back();
        back.names.pop_back();
        PutGroups(store, back);
        store.SetCurrentGroup(current);
        platform::Tell(prompter, QStringLiteral("Add group failed"), QStringLiteral("Orvanta"),
                       platform::Icon::None);
        return -1;
    }
    Reload(book, prompter);
    store.SetCurrentGroup(store.GetGroupCount() - 1);
    return store.CurrentGroup();
}

bool ConfirmDeleteGroup(platform::Prompter& prompter) {
    return prompter.Message({QStringLiteral("Do you really want to delete this group? All the "
                                            "entries in this group will be lost."),
                             QStringLiteral("Confirmation"), platform::Icon::Question,
                             platform::Buttons::YesNo}) == platform::Answer::Yes;
}

bool DeleteGroup(CContactBook& book, platform::Prompter& prompter, int group) {
    CGroupStore& store = book.Store();
    if (!CanDeleteGroup(group) || group >= store.GetGroupCount())
        return false;
    const int current = store.CurrentGroup();

    Groups groups = TakeGroups(store);
    CGroupList removed = std::move(groups.lists[std::size_t(group)]);
    std::string removedName = std::move(groups.names[std::size_t(group)]);
    groups.lists.erase(groups.lists.begin() + group);
    groups.names.erase(groups.names.begin() + group);
    PutGroups(store, groups);

    if (!SaveOrTell(book, prompter)) {
        Groups back = TakeGroups(store);
        back.lists.insert(back.lists.begin() + group, std::move(removed));
        back.names.insert(back.names.begin() + group, std::move(removedName));
        PutGroups(store, back);
        store.SetCurrentGroup(current);
        return false;
    }
    Reload(book, prompter);
    store.SetCurrentGroup(0);
    return true;
}

void RenameGroup(CContactBook& book, int group, std::string_view typed) {
    CGroupStore& store = book.Store();
    const std::string name = CleanGroupName(typed);
    store.GroupNameText = name;
    if (group >= 2) {
        // The list gives no entry to change in place: rebuild it, appending at the
        // tail, which keeps every position and stays linear.
        CGroupList renamed;
        for (CEntry entry : store.Group(group)) {
            entry.SetGroupName(name);
            bool ok = false;
            renamed.InsertEntry(renamed.GetCount() + 1, std::move(entry), ok);
        }
        store.Group(group) = std::move(renamed);
    }
    store.SetGroupName(group, name);
}

} // namespace groups
