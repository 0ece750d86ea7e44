/*
 * Searches contact entries for a folded text and walks the groups to find the next hit.
 * CEntryMatcher folds the needle once. For each entry it refills one mutable buffer with the
 * folded fields that a mode compares, then looks for the needle as a byte substring. CSearchScan
 * keeps a group and a position between calls, so FindNext resumes right after the previous hit.
 * SortModeForHit then picks an order in which the found entry gets a line.
 */
#include "groups/Search.h"

#include "store/SearchFold.h"

#include <cstring>

CEntryMatcher::CEntryMatcher(std::string_view text, CodePage page) : page_(page) {
    AppendSearchFolded(needle_, text, page);
}

CEntryMatcher CEntryMatcher::FromUi(const QString& text, CodePage page) {
    // Built with empty text only to set the page; the needle is then replaced with the text folded
    // from the UI.
    CEntryMatcher matcher({}, page);
    matcher.needle_ = SearchFoldedUtf8(text);
    return matcher;
}

void CEntryMatcher::Append(std::string_view bytes) const {
    AppendSearchFolded(buffer_, bytes, page_);
}

bool CEntryMatcher::BufferHolds() const {
    // A plain byte search, so the folded needle may match anywhere in the buffer, including across
    // a joining blank.
    return ::memmem(buffer_.data(), buffer_.size(), needle_.data(), needle_.size()) != nullptr;
}

bool CEntryMatcher::MatchesName(const CEntry& entry) const {
    if (needle_.empty())
        return true;
    buffer_.clear();
    Append(entry.Get(CEntry::Field::FirstName));
    // The blank lets a text such as "ann lee" match First Name "Ann" and Last Name "Lee" across
    // both fields.
    buffer_ += ' ';
    Append(entry.Get(CEntry::Field::LastName));
    return BufferHolds();
}

bool CEntryMatcher::MatchesCompany(const CEntry& entry) const {
    if (needle_.empty())
        return true;
    buffer_.clear();
    Append(entry.Get(CEntry::Field::CompanyName));
    return BufferHolds();
}

bool CEntryMatcher::MatchesText(std::string_view bytes) const {
    if (needle_.empty())
        return true;
    buffer_.clear();
    Append(bytes);
    return BufferHolds();
}

bool CEntryMatcher::MatchesAnyField(const CEntry& entry) const {
    using F = CEntry::Field;
    static constexpr F kFields[] = {
        F::FirstName, F::LastName,      F::City,      F::Note,        F::EmailAddress, F::HomePhone,
        F::State,     F::StreetAddress, F::ZipCode,   F::CompanyName, F::MobilePhone,  F::Homepage,
        F::Country,   F::WorkPhone,     F::FaxNumber, F::PagerNumber,
    };
    if (needle_.empty())
        return true;
    buffer_.clear();
    // Blanks go only between fields, so sixteen fields give fifteen separators and no trailing
    // blank.
    bool first = true;
    for (const F field : kFields) {
        if (!first)
            buffer_ += ' ';
        first = false;
        Append(entry.Get(field));
    }
    return BufferHolds();
}

bool CEntryMatcher::Matches(const CEntry& entry, SearchMode mode) const {
    switch (mode) {
    case SearchMode::Names:
        return MatchesName(entry);
    case SearchMode::AllFields:
        return MatchesAnyField(entry);
    case SearchMode::Company:
        return MatchesCompany(entry);
    }
    // Reached only for a value outside the enum, such as one produced by a cast.
    return false;
}

void CSearchScan::Restart() {
    group_ = 0;
    position_ = 0;
}

std::optional<SearchHit> CSearchScan::FindNext(const CGroupStore& store,
                                               const CEntryMatcher& matcher, SearchMode mode,
                                               bool allGroups) {
    // Positions are visited in order, so each lookup continues from the last one and a
    // pass stays linear in the number of entries.
    const auto scanGroup = [&](int group) -> bool {
        const CGroupList& list = store.Group(group);
        while (position_ < list.GetCount()) {
            // Pre-increment: position_ holds the last position looked at, so a call starting from
            // 0 visits position 1, and after a hit at 5 the next call starts at 6.
            ++position_;
            const CEntry* entry = list.EntryAt(position_);
            // A null entry is skipped and does not end the scan.
            if (entry != nullptr && matcher.Matches(*entry, mode))
                return true;
        }
        return false;
    };

    if (!allGroups) {
        const int group = store.CurrentGroup();
        // Past the end only when the group shrank or another became current.
        if (position_ > store.Group(group).GetCount())
            position_ = 0;
        if (scanGroup(group))
            return SearchHit{group, position_};
        // A pass without a hit is told even when the last hit was the last entry;
        // the next press starts at the top.
        position_ = 0;
        return std::nullopt;
    }

    // The set of groups may have changed since the last press.
    if (group_ < 0 || group_ >= store.GetGroupCount())
        Restart();
    // Each later group starts again at position 0. The increment runs only when a group is used
    // up, so a returned hit leaves group_ on the hit's group.
    for (; group_ < store.GetGroupCount(); ++group_, position_ = 0) {
        if (scanGroup(group_))
            return SearchHit{group_, position_};
    }
    // After the last group, the next press starts over at group 0.
    Restart();
    return std::nullopt;
}

int SortModeForHit(SearchMode mode, const CEntry& entry, int sortMode) {
    switch (mode) {
    case SearchMode::Names:
        // A name search leaves company order for first-name order; any other order stays as it is.
        return sortMode == SortByCompany ? SortByFirstName : sortMode;
    case SearchMode::Company:
        return SortByCompany;
    case SearchMode::AllFields:
        // An entry with neither name can only be listed under company order.
        if (entry.GetFirstName().empty() && entry.GetLastName().empty())
            return SortByCompany;
        if (sortMode == SortByCompany && entry.GetCompanyName().empty())
            return SortByFirstName;
        return sortMode;
    }
    return sortMode;
}
