/*
 * Adds, deletes and renames groups of the contact book's store. Adding and deleting change memory
 * first, then save. If the save fails they undo the memory change; if it succeeds they reload from
 * the file and set the current group. Deleting rebuilds the store's arrays by moving every list
 * out and back in, so no entry is copied. Renaming touches memory only.
 */
#include "groups/GroupCommands.h"

#include "editor/TypedText.h"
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

// Moves each list out of the store, leaving it moved-from until PutGroups resets the store. The
// names are copied.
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
    // Reset sizes the store to the new count before any list is moved back in.
    store.Reset(int(groups.lists.size()));
    for (std::size_t group = 0; group < groups.lists.size(); ++group) {
        store.Group(int(group)) = std::move(groups.lists[group]);
        store.SetGroupName(int(group), std::move(groups.names[group]));
    }
}

} // namespace

std::string CleanGroupName(std::string_view name) {
    return DropControlBytes(name);
}

CGroupChange AddGroup(CContactBook& book, std::string_view typed) {
    CGroupStore& store = book.Store();
    const int current = store.CurrentGroup();
    const int group = AppendGroup(store, typed);
    // One record with nothing in it: the loader makes it the group's placeholder.
    CEntry empty;
    empty.SetGroupName(store.GroupName(group));
    bool ok = false;
    // Position 1 is the head of the 1-based list. The ok flag is not read.
    store.Group(group).InsertEntry(1, std::move(empty), ok);

    CGroupChange change;
    change.save = book.Save();
    // A failed save drops the group just appended and restores the group that was current.
    if (!change.save.ok) {
        store.RemoveLastGroup();
        store.SetCurrentGroup(current);
        return change;
    }
    change.done = true;
    change.reload = book.LoadGroups();
    // After a successful reload the new group is the last one.
    store.SetCurrentGroup(store.GetGroupCount() - 1);
    return change;
}

int AppendGroup(CGroupStore& store, std::string_view typed) {
    std::string name = CleanGroupName(typed);
    store.GroupNameText = name;
    const int group = store.AppendGroup(std::move(name));
    store.SetCurrentGroup(group);
    return group;
}

platform::MessageBox DeleteGroupQuestion(const QString& name) {
    return {QStringLiteral("Do you really want to delete the group \"%1\"? All the entries in "
                           "this group will be lost.")
                .arg(name),
            QStringLiteral("Confirmation"), platform::Icon::Question, platform::Buttons::YesNo};
}

CGroupChange DeleteGroup(CContactBook& book, int group) {
    CGroupStore& store = book.Store();
    CGroupChange change;
    // Groups 0 and 1, and any index past the end, return with done false and nothing saved.
    if (!CanDeleteGroup(group) || group >= store.GetGroupCount())
        return change;
    const int current = store.CurrentGroup();

    Groups groups = TakeGroups(store);
    // The removed list and name are kept aside so a failed save can reinsert them at the same
    // index. Example: deleting group 3 of 5 leaves 4 groups, and on failure it goes back to 5 with
    // it at 3 again.
    CGroupList removed = std::move(groups.lists[std::size_t(group)]);
    std::string removedName = std::move(groups.names[std::size_t(group)]);
    groups.lists.erase(groups.lists.begin() + group);
    groups.names.erase(groups.names.begin() + group);
    PutGroups(store, groups);

    change.save = book.Save();
    if (!change.save.ok) {
        Groups back = TakeGroups(store);
        back.lists.insert(back.lists.begin() + group, std::move(removed));
        back.names.insert(back.names.begin() + group, std::move(removedName));
        PutGroups(store, back);
        store.SetCurrentGroup(current);
        return change;
    }
    change.done = true;
    change.reload = book.LoadGroups();
    store.SetCurrentGroup(0);
    return change;
}

void RenameGroup(CContactBook& book, int group, std::string_view typed) {
    CGroupStore& store = book.Store();
    const std::string name = CleanGroupName(typed);
    store.GroupNameText = name;
    // Groups 0 and 1 change only their name; their entries are left as they are.
    if (group >= 2) {
        // The list gives no entry to change in place: rebuild it, appending at the
        // tail, which keeps every position and stays linear.
        CGroupList renamed;
        // Each entry is taken by value, changed, and moved into the new list.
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
