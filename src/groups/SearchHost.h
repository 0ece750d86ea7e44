#pragma once

class CGroupStore;

// What the search window needs of the main window while it is open. The main window
// implements it; tests drive the search window against a fake.
class CSearchHost {
public:
    virtual ~CSearchHost() = default;

    // The groups searched, with the current group, the sort mode and the code page.
    virtual const CGroupStore& SearchStore() const = 0;
    // Makes group the current group and selects it in the group selector.
    virtual void SelectGroup(int group) = 0;
    // Changes the name list's order and moves the Sort menu's check mark to it; the
    // list is refilled by SelectFoundEntry.
    virtual void SetSortMode(int mode) = 0;
    // Refills the name list of group (the current group), selects the line of the
    // entry at position (1-based) and shows it as for a user's selection. When the
    // entry has no line in the current order, no line is selected.
    virtual void SelectFoundEntry(int group, int position) = 0;
    // Refreshes the name-list label with its counts, and the window title.
    virtual void UpdateCounts() = 0;
    virtual void PlayAnimation() = 0;
    // The search window has closed (Cancel, Escape or the close box) and is about to
    // delete itself: forget it and enable the Find button again.
    virtual void SearchClosed() = 0;
};
