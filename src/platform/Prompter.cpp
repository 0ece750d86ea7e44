/*
 * Default behaviours for Prompter and two helpers built on Message. FailFatal shows a stop box and
 * ends the process, SaveFileChoice reports filter 0, and RunWork simply runs the work inline.
 */
#include "platform/Prompter.h"

#include <cstdlib>

namespace platform {

void FailFatal(Prompter& prompter, const QString& text, const QString& caption) {
    prompter.Message({text, caption, Icon::Stop, Buttons::Ok});
    prompter.Terminate(-1);
    std::abort(); // Terminate never returns; this keeps the promise if one ever does
}

std::optional<FileChoice> Prompter::SaveFileChoice(const FileDialogRequest& request) {
    std::optional<QString> path = SaveFileName(request);
    if (!path)
        return std::nullopt;
    return FileChoice{*path, 0};
}

// The progress is local, so anything the work reports is dropped, and the result is always true.
bool Prompter::RunWork(const QString& /*caption*/, const QString& /*text*/,
                       const std::function<void(WorkProgress&)>& work) {
    WorkProgress progress;
    work(progress);
    return true;
}

Answer Tell(Prompter& prompter, const QString& text, const QString& caption, Icon icon) {
    return prompter.Message({text, caption, icon, Buttons::Ok});
}

} // namespace platform
