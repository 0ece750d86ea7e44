#include "groups/GroupTransfer.h"

#include "store/SortKey.h"

#include <algorithm>
#include <numeric>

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
    return list.IsEmpty() || (list.GetCount() == 1 && list.EntryAt(1)->IsPlaceholder());
}

std::vector<CNameItem> GroupEditorLines(const CGroupList& list, int sortMethod, CodePage page) {
    std::vector<CNameItem> lines;
    if (IsShownEmpty(list)) {
        lines.push_back({std::string(CEntry::kPlaceholderName), 0});
        return lines;
    }
    lines.reserve(std::size_t(list.GetCount()));
    int data = 0;
    for (const CEntry& entry : list) {
        const bool named = !entry.Get(CEntry::Field::FirstName).empty() ||
                           !entry.Get(CEntry::Field::LastName).empty();
        switch (sortMethod) {
        case EditorByFirstName:
            if (named)
                lines.push_back({entry.GetFullName(), data});
            break;
        case EditorByLastName:
            if (named)
                lines.push_back({entry.GetListName(), data});
            break;
        default:
            if (!entry.Get(CEntry::Field::CompanyName).empty())
                lines.push_back({std::string(entry.Get(CEntry::Field::CompanyName)), data});
            break;
        }
        ++data;
    }

    // One key per line, then one sort of the positions: a list of 100,000 is filled
    // in one go instead of one sorted insert at a time.
    std::vector<std::string> keys;
    keys.reserve(lines.size());
    for (const CNameItem& line : lines)
        keys.push_back(NameSortKey(line.text, page));
    std::vector<std::uint32_t> order(lines.size());
    std::iota(order.begin(), order.end(), 0U);
    std::sort(order.begin(), order.end(), [&keys](std::uint32_t a, std::uint32_t b) {
        const int c = keys[a].compare(keys[b]);
        return c != 0 ? c < 0 : a < b;
    });
    std::vector<CNameItem> sorted;
    sorted.reserve(lines.size());
    for (const std::uint32_t i : order)
        sorted.push_back(std::move(lines[i]));
    return sorted;
}

TransferResult CopyEntry(CGroupStore& store, int from, int to, int position) {
    return Transfer(store, from, to, position, false);
}

TransferResult MoveEntry(CGroupStore& store, int from, int to, int position) {
    return Transfer(store, from, to, position, true);
}
