#include "store/GroupStore.h"

#include <algorithm>
#include <numeric>

CGroupStore::CGroupStore() {
    Reset(kMinGroups);
}

void CGroupStore::Reset(int count) {
    count = std::max(count, kMinGroups);
    std::string name0 = names_.size() > 0 ? names_[0] : kDefaultGroupName0;
    std::string name1 = names_.size() > 1 ? names_[1] : kDefaultGroupName1;
    lists_.clear();
    lists_.resize(std::size_t(count));
    names_.assign(std::size_t(count), std::string());
    names_[0] = std::move(name0);
    names_[1] = std::move(name1);
    if (current_ >= count)
        current_ = 0;
}

void CGroupStore::SetCurrentGroup(int group) {
    current_ = group >= 0 && group < GetGroupCount() ? group : 0;
}

void CGroupStore::SetSortMode(int mode) {
    if (mode >= SortByLastName && mode <= SortByCompany)
        sortMode_ = mode;
}

std::string CaseFoldKey(std::string_view text, CodePage page) {
    std::string key(text);
    bool ascii = true;
    for (char& ch : key) {
        if (static_cast<unsigned char>(ch) >= 0x80) {
            ascii = false;
            break;
        }
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    }
    if (ascii)
        return key;
    const QByteArray folded = TextCodec(page).ToUi(text).toCaseFolded().toUtf8();
    return std::string(folded.constData(), std::size_t(folded.size()));
}

std::vector<CNameItem> CGroupStore::NameListContents(int group) const {
    std::vector<CNameItem> items;
    const CGroupList& list = Group(group);
    if (list.IsEmpty()) {
        items.push_back({std::string(CEntry::kPlaceholderName), 0});
        return items;
    }
    items.reserve(std::size_t(list.GetCount()));
    int data = 0;
    for (const CEntry& entry : list) {
        switch (sortMode_) {
        case SortByLastName:
            if (!entry.GetFirstName().empty() || !entry.GetLastName().empty())
                items.push_back({entry.GetListName(), data});
            break;
        case SortByFirstName:
            if (!entry.GetFirstName().empty() || !entry.GetLastName().empty())
                items.push_back({entry.GetFullName(), data});
            break;
        default:
            if (!entry.GetCompanyName().empty())
                items.push_back({entry.GetCompanyName(), data});
            break;
        }
        ++data;
    }

    // Fold each text once, then sort positions by key; equal keys keep list order.
    std::vector<std::string> keys;
    keys.reserve(items.size());
    for (const CNameItem& item : items)
        keys.push_back(CaseFoldKey(item.text, codePage_));
    std::vector<std::uint32_t> order(items.size());
    std::iota(order.begin(), order.end(), 0U);
    std::sort(order.begin(), order.end(), [&keys](std::uint32_t a, std::uint32_t b) {
        const int c = keys[a].compare(keys[b]);
        return c != 0 ? c < 0 : a < b;
    });
    std::vector<CNameItem> sorted;
    sorted.reserve(items.size());
    for (const std::uint32_t i : order)
        sorted.push_back(std::move(items[i]));
    return sorted;
}

bool CGroupStore::AddEntry(CEntry entry) {
    entry.SetGroupName(GroupName(current_));
    CGroupList& list = Group(current_);
    bool ok = false;
    const bool replacePlaceholder = list.GetCount() == 1 && list.EntryAt(1)->IsPlaceholder();
    list.InsertEntry(1, std::move(entry), ok);
    if (ok && replacePlaceholder) {
        bool removed = false;
        list.RemoveEntry(2, removed);
    }
    return ok;
}

bool CGroupStore::ReplaceEntry(int pos, CEntry entry) {
    CGroupList& list = Group(current_);
    bool ok = false;
    list.RemoveEntry(pos, ok);
    if (ok)
        list.InsertEntry(pos, std::move(entry), ok);
    return ok;
}

bool CGroupStore::DeleteEntry(int pos) {
    bool ok = false;
    Group(current_).RemoveEntry(pos, ok);
    return ok;
}
