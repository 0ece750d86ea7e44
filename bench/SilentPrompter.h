/*
 * Implements the platform prompter and desktop so that benchmarked windows never wait for a
 * person. Message boxes are printed to stderr and answered Ok, and every file and colour dialog
 * returns an empty optional, as a cancel would. Terminate ends the process with std::exit, and
 * opening a URL or starting a program reports failure.
 */
#pragma once

#include "platform/Desktop.h"
#include "platform/Prompter.h"

#include <cstdio>
#include <cstdlib>

// Benchmarks ask nobody anything: boxes are printed, dialogs cancelled.
class SilentPrompter final : public platform::Prompter {
public:
    platform::Answer Message(const platform::MessageBox& box) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(box.text));
        return platform::Answer::Ok;
    }
    std::optional<QString> OpenFileName(const platform::FileDialogRequest&) override { return {}; }
    std::optional<QStringList> OpenFileNames(const platform::FileDialogRequest&) override {
        return {};
    }
    std::optional<QString> SaveFileName(const platform::FileDialogRequest&) override { return {}; }
    std::optional<std::uint32_t> ChooseColor(std::uint32_t) override { return {}; }
    [[noreturn]] void Terminate(int code) override { std::exit(code); }
};

class SilentDesktop final : public platform::Desktop {
public:
    bool OpenUrl(const QUrl&) override { return false; }
    bool StartDetached(const QString&, const QStringList&) override { return false; }
};
