#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;

namespace platform {
class Prompter;
}

// Asks for the data file's password before anything of the file is shown. Three
// wrong answers end the question as a refusal.
class CPasswordDlg final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kIdDialog = 233;
    static constexpr int kIdPrompt = 1089;
    static constexpr int kIdPassword = 1070;
    static constexpr int kIdProceed = 1;
    static constexpr int kIdCancel = 2;

    // expected is compared as the user's text in the file's bytes; toBytes converts.
    CPasswordDlg(std::string expected, std::function<std::string(const QString&)> toBytes,
                 platform::Prompter& prompter, QWidget* parent = nullptr);

    void OnProceed();

private:
    std::string expected_;
    std::function<std::string(const QString&)> toBytes_;
    platform::Prompter& prompter_;
    int attempts_ = 0;
    QLabel* label_ = nullptr;
    QLineEdit* edit_ = nullptr;
};
