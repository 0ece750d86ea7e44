#pragma once

#include <QDialog>
#include <functional>

class QPushButton;

namespace platform {
class Desktop;
class Prompter;
} // namespace platform

// The About box: the program's picture, its version, its home page and a way to
// send the developers a message.
class CAboutDlg final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kIdDialog = 100;
    static constexpr int kIdPicture = 215;
    static constexpr int kIdHomePage = 1027;
    static constexpr int kIdFeedback = 1050;
    static constexpr int kIdOk = 1;

    CAboutDlg(platform::Prompter& prompter, platform::Desktop& desktop, QWidget* parent = nullptr);

    static QString HomePage();
    // What "Email me bugs or suggestions..." does; without one the button stays disabled.
    void SetFeedbackHandler(std::function<void()> handler);

private:
    QPushButton* feedback_ = nullptr;
    std::function<void()> feedbackHandler_;
};
