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
    CAboutDlg(platform::Prompter& prompter, platform::Desktop& desktop, QWidget* parent = nullptr);

    static QString HomePage();
    // What "Email me bugs or suggestions..." does; without one the button stays disabled.
    void SetFeedbackHandler(std::function<void()> handler);

private:
    QPushButton* feedback_ = nullptr;
    std::function<void()> feedbackHandler_;
};
