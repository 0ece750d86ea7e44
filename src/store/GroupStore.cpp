/*
 * Keeps a list and a name for each group, along with the current group, the sort mode, the book's
 * code page and a working entry. The name list is built by filtering each entry through
 * NameListText and then sorting case-insensitively in SortNameItems. Entry commands run texts
 * through Admit and then act on the current group's list.
 */
#include "store/GroupStore.h"

#include "store/SortKey.h"

#include <algorithm>
#include <numeric>

CGroupStore::CGroupStore() {
    Reset(kMinGroups);
}

void CGroupStore::Reset(int count) {
    count = std::max(count, kMinGroups);
    // On the first call names_ is still empty, so groups 0 and 1 get their default names. Later
    // calls carry over the names those groups already have.
    std::string name0 = names_.size() > 0 ? names_[0] : kDefaultGroupName0;
    std::string name1 = names_.size() > 1 ? names_[1] : kDefaultGroupName1;
    lists_.clear();
    lists_.resize(std::size_t(count));
    names_.assign(std::size_t(count), std::string());
    names_[0] = std::move(name0);
    names_[1] = std::move(name1);
    // The current group falls back to 0 only when the new count leaves it out.
    if (current_ >= count)
        current_ = 0;
}

int CGroupStore::AppendGroup(std::string name) {
    lists_.emplace_back();
    names_.push_back(std::move(name));
    return GetGroupCount() - 1;
}

void CGroupStore::RemoveLastGroup() {
    // Groups 0 and 1 are never removed.
    if (GetGroupCount() <= kMinGroups)
        return;
    lists_.pop_back();
    names_.pop_back();
    if (current_ >= GetGroupCount())
        current_ = 0;
}

void CGroupStore::SetCurrentGroup(int group) {
    current_ = group >= 0 && group < GetGroupCount() ? group : 0;
}

void CGroupStore::SetSortMode(int mode) {
    if (mode >= SortByLastName && mode <= SortByCompany)
        sortMode_ = mode;
}

namespace {

// One text to sort: its bytes, compared with ASCII letters folded on the fly, or a
// key already folded (texts with other letters). The first eight folded bytes,
// packed big-endian, settle most comparisons in one step.
struct SortRef {
    // The first eight bytes, folded when foldAscii is set, zero-padded and big-endian.
    std::uint64_t head;
    const char* bytes;
    std::uint32_t size;
    // The item's place in the list before sorting; it also breaks ties between equal texts.
    std::uint32_t index;
    bool foldAscii;
};

inline unsigned char FoldAscii(unsigned char ch) {
    return static_cast<unsigned char>(AsciiLower(char(ch)));
}

inline unsigned char ByteAt(const SortRef& ref, std::uint32_t i) {
    const auto ch = static_cast<unsigned char>(ref.bytes[i]);
    return ref.foldAscii ? FoldAscii(ch) : ch;
}

SortRef MakeRef(const char* bytes, std::size_t size, std::size_t index, bool foldAscii) {
    SortRef ref{0, bytes, std::uint32_t(size), std::uint32_t(index), foldAscii};
    for (std::uint32_t i = 0; i < 8; ++i)
        ref.head = (ref.head << 8) | (i < ref.size ? ByteAt(ref, i) : 0U);
    return ref;
}

bool SortsBefore(const SortRef& a, const SortRef& b) {
    // Equal heads mean the first eight bytes match, so the byte loop starts at index 8.
    if (a.head != b.head)
        return a.head < b.head;
    const std::uint32_t common = std::min(a.size, b.size);
    for (std::uint32_t i = 8; i < common; ++i) {
        const unsigned char ca = ByteAt(a, i);
        const unsigned char cb = ByteAt(b, i);
        if (ca != cb)
            return ca < cb;
    }
    if (a.size != b.size)
        return a.size < b.size;
    // This tie-break gives std::sort a strict total order, so equal texts come out in list order
    // even though the sort itself is not stable.
    return a.index < b.index; // equal texts keep list order
}

} // namespace

int RowOfPosition(const std::vector<CNameItem>& items, int position) {
    for (std::size_t row = 0; row < items.size(); ++row) {
        if (items[row].Position() == position)
            return int(row);
    }
    return -1;
}

std::optional<std::string> NameListText(const CEntry& entry, int sortMode) {
    using F = CEntry::Field;
    if (sortMode == SortByCompany) {
        if (entry.Get(F::CompanyName).empty())
            return std::nullopt;
        return std::string(entry.Get(F::CompanyName));
    }
    if (entry.Get(F::FirstName).empty() && entry.Get(F::LastName).empty())
        return std::nullopt;
    // Last-name order shows GetListName; first-name order shows GetFullName.
    return sortMode == SortByLastName ? entry.GetListName() : entry.GetFullName();
}

std::vector<CNameItem> CGroupStore::NameListContents(int group) const {
    const CGroupList& list = Group(group);
    if (list.IsEmpty())
        return {{std::string(CEntry::kPlaceholderName), 0}};
    return SortedNameItems(list, sortMode_, codePage_);
}

std::vector<CNameItem> SortedNameItems(const CGroupList& list, int sortMode, CodePage page) {
    std::vector<CNameItem> items;
    items.reserve(std::size_t(list.GetCount()));
    int data = 0;
    for (const CEntry& entry : list) {
        if (std::optional<std::string> text = NameListText(entry, sortMode))
            items.push_back({std::move(*text), data});
        // data counts every entry, left out or not, so it stays the entry's position - 1.
        ++data;
    }
    SortNameItems(items, page);
    return items;
}

void SortNameItems(std::vector<CNameItem>& items, CodePage page) {
    // ASCII texts are compared as they are; only the others get a folded key, made
    // once. Reserved in full, so the keys never move while they are pointed at.
    std::vector<std::string> folded;
    // The refs point into these keys, so a reallocation would leave them dangling. ASCII refs
    // point into items, which are not moved until the sort is done.
    folded.reserve(items.size());
    std::vector<SortRef> refs;
    refs.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& text = items[i].text;
        if (IsAscii(text)) {
            refs.push_back(MakeRef(text.data(), text.size(), i, true));
        } else {
            folded.push_back(NameSortKey(text, page));
            const std::string& key = folded.back();
            refs.push_back(MakeRef(key.data(), key.size(), i, false));
        }
    }
    std::sort(refs.begin(), refs.end(), SortsBefore);
    std::vector<CNameItem> sorted;
    sorted.reserve(items.size());
    for (const SortRef& ref : refs)
        sorted.push_back(std::move(items[ref.index]));
    items = std::move(sorted);
}

void CGroupStore::Admit(CEntry& entry) const {
    if (codePage_ != CodePage::Utf8)
        return;
    for (int f = 0; f < CEntry::kFieldCount; ++f) {
        const auto field = CEntry::Field(f);
        const std::string_view text = entry.Get(field);
        // Only a text that is not valid UTF-8 is rewritten; ASCII passes the first test.
        if (!IsAscii(text) && !IsValidUtf8(text))
            entry.Set(field, ToValidUtf8(text));
    }
}

std::string CGroupStore::Admit(std::string_view text) const {
    if (codePage_ != CodePage::Utf8 || IsAscii(text) || IsValidUtf8(text))
        return std::string(text);
    return ToValidUtf8(text);
}

bool CGroupStore::AddEntry(CEntry entry) {
    Admit(entry);
    // The entry is stamped with the current group's name before it goes in at the front.
    entry.SetGroupName(GroupName(current_));
    return Group(current_).PutInFront(std::move(entry));
}

bool CGroupStore::ReplaceEntry(int pos, CEntry entry) {
    Admit(entry);
    CGroupList& list = Group(current_);
    bool ok = false;
    list.RemoveEntry(pos, ok);
    // The new entry is inserted only when the removal succeeded. It goes into the same position,
    // which after the removal lies within 1..count + 1.
    if (ok)
        list.InsertEntry(pos, std::move(entry), ok);
    return ok;
}

bool CGroupStore::DeleteEntry(int pos) {
    bool ok = false;
    Group(current_).RemoveEntry(pos, ok);
    return ok;
}
