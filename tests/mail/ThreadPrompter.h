#pragma once

#include "FakePrompter.h"

#include <QThread>
#include <vector>

// The scripted prompter, also noting the thread each box was asked for on: every box
// belongs on the user-interface thread, whatever thread had something to say.
class ThreadPrompter final : public platform::Prompter {
public:
    platform::Answer Message(const platform::MessageBox& box) override {
        threads.push_back(QThread::currentThread());
        return fake.Message(box);
    }
    std::optional<QString> OpenFileName(const platform::FileDialogRequest& request) override {
        threads.push_back(QThread::currentThread());
        return fake.OpenFileName(request);
    }
    std::optional<QStringList> OpenFileNames(const platform::FileDialogRequest& request) override {
        threads.push_back(QThread::currentThread());
        return fake.OpenFileNames(request);
    }
    std::optional<QString> SaveFileName(const platform::FileDialogRequest& request) override {
        threads.push_back(QThread::currentThread());
        return fake.SaveFileName(request);
    }
    std::optional<std::uint32_t> ChooseColor(std::uint32_t initial) override {
        threads.push_back(QThread::currentThread());
        return fake.ChooseColor(initial);
    }
    [[noreturn]] void Terminate(int exitCode) override { fake.Terminate(exitCode); }

    // True when every request so far came on the given thread.
    bool AllOn(const QThread* thread) const {
        for (const QThread* seen : threads)
            if (seen != thread)
                return false;
        return true;
    }

    orvtest::FakePrompter fake;
    std::vector<const QThread*> threads;
};
