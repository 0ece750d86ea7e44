#pragma once

#include "store/Entry.h"
#include "store/TextCodec.h"

#include <optional>
#include <string>
#include <vector>

class CComposeDlg;

// What the compose window needs of the main window while it is open. The main window
// implements it and must outlive every compose window it hosts (making them its
// children sees to that).
class CComposeHost {
public:
    virtual ~CComposeHost() = default;

    // The entry selected in the name list, or nothing without a selection.
    virtual std::optional<CEntry> SelectedEntry() const = 0;
    // The text of the selected name list item, as store bytes; nothing without one.
    virtual std::optional<std::string> SelectedName() const = 0;
    // The group shown now; the compose window remembers it when it opens.
    virtual int CurrentGroup() const = 0;
    // The entries of a group in store order; empty for a group that is gone.
    virtual std::vector<CEntry> GroupEntries(int group) const = 0;
    // The code page of the open data file.
    virtual CodePage GetCodePage() const = 0;
    // A compose window the host opened has ended (sent, cancelled or closed); it is
    // deleted right after. Not called for feedback windows.
    virtual void ComposeClosed(CComposeDlg* window) = 0;
};
