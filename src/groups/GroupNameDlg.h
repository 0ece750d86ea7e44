#pragma once

#include "store/TextCodec.h"

#include <QDialog>
#include <string>

class QLineEdit;

namespace platform {
class Prompter;
}

// Asks for a group's name. It opens showing text; on OK the box's text goes back into
// text exactly as typed (empty allowed); Cancel leaves it alone. Characters the code
// page has no place for are stored as '?' only after the user agrees.
class CGroupNameDlg final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kIdDialog = 196;
    static constexpr int kIdName = 1070;
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

    CGroupNameDlg(std::string& text, const TextCodec& codec, platform::Prompter& prompter,
                  QWidget* parent = nullptr);

    QLineEdit* NameEdit() const { return edit_; }

    void accept() override;

private:
    std::string& text_;
    const TextCodec codec_;
    platform::Prompter& prompter_;
    QLineEdit* edit_ = nullptr;
};
