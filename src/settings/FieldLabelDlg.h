#pragma once

#include "store/FieldLabels.h"
#include "store/TextCodec.h"

#include <QDialog>

class QLineEdit;

namespace platform {
class Prompter;
}

// The editor of the fifteen field labels of the open data file. It edits a copy; the
// caller takes Labels() on OK. Nothing is saved here: the labels reach the file with
// its next save.
class CFieldLabelDlg final : public QDialog {
    Q_OBJECT

public:
    // codec: the open file's, so that the labels keep their bytes; prompter asks
    // before characters the code page has no place for become '?'.
    CFieldLabelDlg(const CFieldLabels& labels, const TextCodec& codec, platform::Prompter& prompter,
                   QWidget* parent = nullptr);

    // After OK: the fifteen texts exactly as typed, empty ones included.
    const CFieldLabels& Labels() const { return labels_; }

    // The box of row 1 to 15, and its control number.
    QLineEdit* Box(int row) const;
    static int BoxId(int row);
    QWidget* Control(int id) const;

    void OnDefault();
    void accept() override;

    static constexpr int kRows = CFieldLabels::kCount;

    static constexpr int kIdDialog = 270;
    // The boxes of rows 1 and 2; those of rows 3 to 15 follow on from kIdBox3.
    static constexpr int kIdBox1 = 1070;
    static constexpr int kIdBox2 = 1108;
    static constexpr int kIdBox3 = 1072;
    static constexpr int kIdDefault = 1155;
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

private:
    void ShowLabels();

    CFieldLabels labels_;
    TextCodec codec_;
    platform::Prompter& prompter_;
};
