#pragma once

#include "store/Entry.h"
#include "store/GroupStore.h"
#include "store/TextCodec.h"

#include <QString>
#include <optional>
#include <string>
#include <string_view>

// What the search window compares: the numbers are those of its radio buttons' order.
enum class SearchMode { Names = 0, AllFields = 1, Company = 2 };

// Whether an entry contains a search text, ignoring case and accents: both sides are
// compared folded (FoldForSearch), so "celik" finds Çelik. A match may run across
// the blank that joins two fields. An empty text matches every entry.
class CEntryMatcher {
public:
    // text: bytes in the file's code page.
    CEntryMatcher(std::string_view text, CodePage page);
    // A text typed by the user. It is folded as typed, never through the file's code
    // page, so a character the code page lacks cannot match a '?' stand-in.
    static CEntryMatcher FromUi(const QString& text, CodePage page);

    // First Name, a blank, Last Name.
    bool MatchesName(const CEntry& entry) const;
    bool MatchesCompany(const CEntry& entry) const;
    // One text in the file's code page, such as an e-mail address.
    bool MatchesText(std::string_view bytes) const;
    // The sixteen searchable fields joined by blanks; Picture and Group Name are not searched.
    bool MatchesAnyField(const CEntry& entry) const;
    bool Matches(const CEntry& entry, SearchMode mode) const;

private:
    void Append(std::string_view bytes) const;
    bool BufferHolds() const;

    CodePage page_;
    std::string needle_; // folded, as UTF-8
    // Reused for every entry, so that a scan allocates nothing once it is warm.
    mutable std::string buffer_;
};

struct SearchHit {
    int group = 0;
    int position = 0; // 1-based, in that group
    bool operator==(const SearchHit&) const = default;
};

// Where "Find next" goes on from. One group: the current group, from the entry after
// the last hit to its end. All groups: every group in order from there. Either way a
// pass that reaches the end without a hit reports none, and the next press starts
// again at the top. The place is kept between presses and shared by both ways, so
// ticking "All Groups" does not restart.
class CSearchScan {
public:
    // A new search text: start again at the first entry of the first group.
    void Restart();

    // Scans on from the last place; the hit, or nothing after a whole pass without one.
    std::optional<SearchHit> FindNext(const CGroupStore& store, const CEntryMatcher& matcher,
                                      SearchMode mode, bool allGroups);

    int GroupIndex() const { return group_; }
    int Position() const { return position_; }

private:
    int group_ = 0;
    int position_ = 0; // the last position looked at; 0 for none
};

// The sort mode the name list must be in for a hit to be listed: Names leaves company
// order for first names, Company always takes company order, All Fields takes company
// order for an entry without names and leaves it for one without a company.
int SortModeForHit(SearchMode mode, const CEntry& entry, int sortMode);
