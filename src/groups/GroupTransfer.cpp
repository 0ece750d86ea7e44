/*
 * Implements the group editor's copy and move between groups, and the lines it lists for a group.
 * CopyEntry and MoveEntry both go through one Transfer. It checks the groups, the source and the
 * position before touching either list, inserts the copy into the target, and only on a move then
 * removes the source entry.
 */
#include "groups/GroupTransfer.h"

namespace {

TransferResult Transfer(CGroupStore& store, int from, int to, int position, bool move) {
    if (from == to)
        return TransferResult::SameGroup;
    CGroupList& source = store.Group(from);
    CGroupList& target = store.Group(to);
    if (IsShownEmpty(source))
        return TransferResult::SourceIsEmpty;
    const CEntry* found = source.EntryAt(position);
    if (found == nullptr)
        return TransferResult::NoSuchEntry;

    // A copy is taken because the source keeps its entry until the insert has succeeded; only the
    // copy's Group Name is rewritten for the target.
    CEntry entry = *found;
    entry.SetGroupName(store.GroupName(to));
    if (!target.PutInFront(std::move(entry)))
        return TransferResult::NotInserted;
    bool ok = false;
    if (move)
        source.RemoveEntry(position, ok);
    return TransferResult::Done;
}

} // namespace

bool IsShownEmpty(const CGroupList& list) {
    // Positions are 1-based, so with a count of 1 the entry at position 1 is the only one.
    return list.IsEmpty() || (list.GetCount() == 1 && list.EntryAt(1)->IsPlaceholder());
}

std::vector<CNameItem> GroupEditorLines(const CGroupList& list, int sortMethod, CodePage page) {
    if (IsShownEmpty(list))
        return {{std::string(CEntry::kPlaceholderName), 0}};
    // Maps the editor's numbering to the list's sort modes; any value other than 0 or 1 falls to
    // company order, so 2 and 7 both give SortByCompany.
    const int sortMode = sortMethod == EditorByFirstName  ? SortByFirstName
                         : sortMethod == EditorByLastName ? SortByLastName
                                                          : SortByCompany;
    return SortedNameItems(list, sortMode, page);
}

TransferResult CopyEntry(CGroupStore& store, int from, int to, int position) {
    return Transfer(store, from, to, position, false);
}

TransferResult MoveEntry(CGroupStore& store, int from, int to, int position) {
    return Transfer(store, from, to, position, true);
}
