#pragma once

#include "app/BookCommands.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;

namespace platform {
class Prompter;
}

// Sets, changes or removes the book's password: the old one, then the new one twice.
// Whether the answer is taken is for the command layer to say; a refusal is shown
// and the dialog stays open.
class CPasswordSetupDlg final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kIdDialog = 235;
    static constexpr int kIdOld = 1094;
    static constexpr int kIdOldLabel = 1120;
    static constexpr int kIdNew = 1090;
    static constexpr int kIdConfirm = 1092;
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

    // Carries out the change with the three texts (old, new, confirmation).
    using Change = std::function<CCommandOutcome(const QString&, const QString&, const QString&)>;

    // Without a password there is no old one to type: its box is disabled.
    CPasswordSetupDlg(bool hasPassword, Change change, platform::Prompter& prompter,
                      QWidget* parent = nullptr);

    void accept() override;

private:
    Change change_;
    platform::Prompter& prompter_;
    QLineEdit* old_ = nullptr;
    QLineEdit* new_ = nullptr;
    QLineEdit* confirm_ = nullptr;
};
