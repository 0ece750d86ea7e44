#pragma once

#include "store/TextCodec.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QScrollBar;

namespace exchange {
class CImportSession;
}
namespace platform {
class Prompter;
}

// The import's mapping dialog: the values of one sample record of the file on the
// left, the field each column goes to on the right, the field chooser between. It
// works on the session's mapping; OK leaves the import itself to its caller.
class CImportDlg final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kIdDialog = 264;
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdFields = 1109;
    static constexpr int kIdValues = 1110;
    static constexpr int kIdMapping = 1111;
    static constexpr int kIdSpin = 1114;
    static constexpr int kIdRecordNumber = 1115;

    CImportDlg(exchange::CImportSession& session, const TextCodec& codec,
               platform::Prompter& prompter, QWidget* parent = nullptr);

    // A line of the field chooser picked (its selection changed).
    void ChooseField(int line);
    // The sample spin moved to record (0-based).
    void ShowSample(int record);

private:
    void FillValues(const std::vector<std::string>& lines);
    void FillMapping();

    exchange::CImportSession& session_;
    const TextCodec codec_;
    platform::Prompter& prompter_;
    QListWidget* values_ = nullptr;
    QListWidget* mapping_ = nullptr;
    QComboBox* fields_ = nullptr;
    QScrollBar* spin_ = nullptr;
    QLabel* number_ = nullptr;
};
