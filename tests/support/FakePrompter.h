#pragma once

#include "platform/Prompter.h"

#include <deque>
#include <optional>
#include <vector>

namespace orvtest {

// Thrown by FakePrompter::Terminate so that a test can observe a fatal exit.
struct FatalExit {
    int exitCode;
};

// Scripted prompter: records every box and dialog request, answers from queues.
// Without a queued answer an OK box gets OK, a question gets its cautious answer
// (Cancel or No), and every file or colour dialog is cancelled.
class FakePrompter final : public platform::Prompter {
public:
    platform::Answer Message(const platform::MessageBox& box) override;
    std::optional<QString> OpenFileName(const platform::FileDialogRequest& request) override;
    std::optional<QStringList> OpenFileNames(const platform::FileDialogRequest& request) override;
    std::optional<QString> SaveFileName(const platform::FileDialogRequest& request) override;
    // The name from fileNames, the filter from filterChoices (the first when none is queued).
    std::optional<platform::FileChoice>
    SaveFileChoice(const platform::FileDialogRequest& request) override;
    std::optional<std::uint32_t> ChooseColor(std::uint32_t initial) override;
    [[noreturn]] void Terminate(int exitCode) override;

    std::vector<platform::MessageBox> messages;
    std::vector<platform::FileDialogRequest> fileRequests;
    std::vector<std::uint32_t> colorRequests;
    std::optional<int> exitCode;

    std::deque<platform::Answer> answers;
    std::deque<std::optional<QString>> fileNames;
    std::deque<std::optional<QStringList>> fileLists;
    std::deque<std::optional<std::uint32_t>> colors;
    std::deque<int> filterChoices;

    // The texts of all boxes shown so far, for compact assertions.
    QStringList Texts() const;
};

} // namespace orvtest
