/*
 * The Qt prompter. Every dialog it shows is parented to one widget, which can be given after
 * construction.
 */
#pragma once

#include "platform/Prompter.h"

#include <QPointer>
#include <QWidget>

namespace platform {

// The real prompter: Qt's message boxes and the desktop's common dialogs.
class QtPrompter final : public Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    Answer Message(const MessageBox& box) override;
    std::optional<QString> OpenFileName(const FileDialogRequest& request) override;
    std::optional<QStringList> OpenFileNames(const FileDialogRequest& request) override;
    std::optional<QString> SaveFileName(const FileDialogRequest& request) override;
    std::optional<FileChoice> SaveFileChoice(const FileDialogRequest& request) override;
    std::optional<std::uint32_t> ChooseColor(std::uint32_t initial) override;
    bool RunWork(const QString& caption, const QString& text,
                 const std::function<void(WorkProgress&)>& work) override;
    [[noreturn]] void Terminate(int exitCode) override;

private:
    // A QPointer turns null when its widget is destroyed, so the dialogs then open with no parent
    // instead of over a dead one.
    QPointer<QWidget> parent_;
};

} // namespace platform
