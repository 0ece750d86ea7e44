#pragma once

#include "mail/ComposeHost.h"

#include <map>

// The main window as the compose window sees it: a selection, some groups, and a
// record of the windows that ended.
class FakeComposeHost final : public CComposeHost {
public:
    std::optional<CEntry> SelectedEntry() const override { return selectedEntry; }
    std::optional<std::string> SelectedName() const override { return selectedName; }
    int CurrentGroup() const override { return currentGroup; }
    std::vector<CEntry> GroupEntries(int group) const override {
        const auto found = groups.find(group);
        return found == groups.end() ? std::vector<CEntry>{} : found->second;
    }
    CodePage GetCodePage() const override { return codePage; }
    void ComposeClosed(CComposeDlg* window) override { closed.push_back(window); }

    std::optional<CEntry> selectedEntry;
    std::optional<std::string> selectedName;
    int currentGroup = 0;
    std::map<int, std::vector<CEntry>> groups;
    CodePage codePage = CodePage::Utf8;
    std::vector<CComposeDlg*> closed;
};
