/*
 * Records each request made to a prompter and answers it from queues the test fills, oldest first.
 * Message uses the next queued answer or a default chosen by its buttons; file and colour dialogs
 * pop the next optional, where a queued nullopt and an empty queue both mean cancelled.
 * OpenFileName, SaveFileName and SaveFileChoice share the fileNames queue. Terminate records the
 * code and throws FatalExit instead of ending the process.
 */
#include "FakePrompter.h"

namespace orvtest {

namespace {

// Swapping moves the front value out before pop_front destroys the slot; an empty queue yields
// nullopt.
template <typename T> std::optional<T> Pop(std::deque<std::optional<T>>& queue) {
    std::optional<T> value;
    if (!queue.empty()) {
        value.swap(queue.front());
        queue.pop_front();
    }
    return value;
}

} // namespace

platform::Answer FakePrompter::Message(const platform::MessageBox& box) {
    messages.push_back(box);
    if (!answers.empty()) {
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // An OK box gets Ok, a yes/no question No, and any box with Cancel gets Cancel.
    switch (box.buttons) {
    case platform::Buttons::Ok:
        return platform::Answer::Ok;
    case platform::Buttons::YesNo:
        return platform::Answer::No;
    case platform::Buttons::OkCancel:
    case platform::Buttons::YesNoCancel:
        break;
    }
    return platform::Answer::Cancel;
}

std::optional<QString> FakePrompter::OpenFileName(const platform::FileDialogRequest& request) {
    fileRequests.push_back(request);
    return Pop(fileNames);
}

std::optional<QStringList> FakePrompter::OpenFileNames(const platform::FileDialogRequest& request) {
    fileRequests.push_back(request);
    return Pop(fileLists);
}

std::optional<QString> FakePrompter::SaveFileName(const platform::FileDialogRequest& request) {
    fileRequests.push_back(request);
    return Pop(fileNames);
}

std::optional<platform::FileChoice>
FakePrompter::SaveFileChoice(const platform::FileDialogRequest& request) {
    fileRequests.push_back(request);
    int filter = 0;
    // The filter is taken before the name, so a cancelled dialog still uses up one queued filter
    // choice.
    if (!filterChoices.empty()) {
        filter = filterChoices.front();
        filterChoices.pop_front();
    }
    std::optional<QString> path = Pop(fileNames);
    if (!path)
        return std::nullopt;
    return platform::FileChoice{*path, filter};
}

std::optional<std::uint32_t> FakePrompter::ChooseColor(std::uint32_t initial) {
    colorRequests.push_back(initial);
    return Pop(colors);
}

void FakePrompter::Terminate(int code) {
    exitCode = code;
    // Throwing unwinds the caller, which keeps the [[noreturn]] promise without exiting the test
    // process.
    throw FatalExit{code};
}

QStringList FakePrompter::Texts() const {
    QStringList texts;
    for (const auto& box : messages)
        texts << box.text;
    return texts;
}

} // namespace orvtest
