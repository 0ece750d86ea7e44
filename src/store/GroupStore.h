#pragma once

#include "store/Entry.h"
#include "store/GroupList.h"
#include "store/TextCodec.h"

#include <optional>
#include <string>
#include <vector>

// One item of the name list: its text and its data value (the entry's position - 1).
struct CNameItem {
    std::string text;
    int data = 0;
    bool operator==(const CNameItem&) const = default;
    // The position in its group of the entry the item stands for.
    int Position() const { return data + 1; }
};

// The row of items that stands for the entry at position; -1 when none does.
int RowOfPosition(const std::vector<CNameItem>& items, int position);

enum SortMode { SortByLastName = 0, SortByFirstName = 1, SortByCompany = 2 };

// What the name list shows for an entry in a sort mode, or nothing when that order
// leaves it out: first-name and last-name order list only entries with a name,
// company order only those with a company.
std::optional<std::string> NameListText(const CEntry& entry, int sortMode);

// Sorts name items ascending by their texts without regard to case, accented letters
// beside their plain ones (NameSortKey); equal texts keep their order.
void SortNameItems(std::vector<CNameItem>& items, CodePage page);
// The items of a list's entries in a sort mode (NameListText), sorted.
std::vector<CNameItem> SortedNameItems(const CGroupList& list, int sortMode, CodePage page);

// All groups of the open data file and the state that goes with them. No widgets:
// the main window owns one and shows what it holds.
class CGroupStore {
public:
    static constexpr int kMinGroups = 2;
    static constexpr const char* kDefaultGroupName0 = "Personal";
    static constexpr const char* kDefaultGroupName1 = "Business";

    CGroupStore();

    int GetGroupCount() const { return int(lists_.size()); }
    CGroupList& Group(int group) { return lists_[std::size_t(group)]; }
    const CGroupList& Group(int group) const { return lists_[std::size_t(group)]; }

    // Discards every list and creates count empty ones (at least two). The names of
    // groups 0 and 1 stay; user group names are cleared until the loader sets them.
    void Reset(int count);

    // A new, empty user group after the last one; its number.
    int AppendGroup(std::string name);
    // Takes back the last group that AppendGroup added; groups 0 and 1 stay.
    void RemoveLastGroup();

    // The group's name as the group selector shows it.
    const std::string& GroupName(int group) const { return names_[std::size_t(group)]; }
    void SetGroupName(int group, std::string name) { names_[std::size_t(group)] = std::move(name); }

    int CurrentGroup() const { return current_; }
    // A group that does not exist falls back to 0.
    void SetCurrentGroup(int group);
    int GetSortMode() const { return sortMode_; }
    // Modes other than 0, 1 and 2 are ignored.
    void SetSortMode(int mode);

    CEntry& WorkingEntry() { return working_; }
    std::string GroupNameText;

    // The code page of the open file; decides how names sort without regard to case.
    CodePage GetCodePage() const { return codePage_; }
    void SetCodePage(CodePage page) { codePage_ = page; }

    // What the name list shows for a group in the current sort mode: item texts and
    // data values, sorted ascending without regard to case.
    std::vector<CNameItem> NameListContents(int group) const;

    // Makes every text of entry valid in the book's code page, so that no text from
    // outside can turn a UTF-8 book into one that reads as Windows-1252: a byte that
    // is no part of a UTF-8 character is taken as the Windows-1252 character it is.
    // Every single-byte text is valid Windows-1252.
    void Admit(CEntry& entry) const;
    std::string Admit(std::string_view text) const;

    // The store-level steps of the entry commands, on the current group; each admits
    // the entry first.
    // Adding sets the entry's Group Name and replaces a lone placeholder.
    bool AddEntry(CEntry entry);
    // The edited entry keeps its position.
    bool ReplaceEntry(int pos, CEntry entry);
    bool DeleteEntry(int pos);

private:
    std::vector<CGroupList> lists_;
    std::vector<std::string> names_;
    int current_ = 0;
    int sortMode_ = SortByFirstName;
    CEntry working_;
    CodePage codePage_ = CodePage::Utf8;
};
