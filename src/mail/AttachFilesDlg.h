#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace platform {
class Prompter;
}

// The list of files to attach: opens with the compose window's paths and, after OK,
// gives the edited list back in its order.
class CAttachFilesDlg final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kIdDialog = 164;
    static constexpr int kIdFiles = 1053;
    static constexpr int kIdAddFile = 1054;
    static constexpr int kIdRemoveFile = 1055;
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

    CAttachFilesDlg(const QStringList& paths, platform::Prompter& prompter,
                    QWidget* parent = nullptr);

    QStringList Paths() const;

    void OnAddFile();
    void OnRemoveFile();

private:
    platform::Prompter& prompter_;
    QListWidget* list_ = nullptr;
};
