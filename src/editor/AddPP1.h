#pragma once

#include "editor/EntryForm.h"

#include <QWidget>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class Prompter;
}

// The Information page of the entry editor: every field but the note, one row each,
// and Browse for the picture.
class CAddPP1 final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kIdPage = 109;
    static constexpr int kIdBrowse = 1117;
    // Below the Picture box: says when the named file is missing or cannot be read.
    static constexpr int kIdPictureWarning = 1160;
    // The rows' labels and boxes are numbered in kEditorRows.

    CAddPP1(const CFieldLabels& labels, const TextCodec& codec, platform::Prompter& prompter,
            QWidget* parent = nullptr);

    // Members to boxes, and back.
    void Show(const CEntryForm& form);
    void Read(CEntryForm& form) const;

    QLineEdit* Edit(int row) const { return edits_[std::size_t(row)]; }
    QLabel* Label(int row) const { return labels_[std::size_t(row)]; }
    QPushButton* BrowseButton() const { return browse_; }
    QLabel* PictureWarning() const { return pictureWarning_; }

    void OnBrowse();

signals:
    // The First Name or the Company Name box changed.
    void NamesChanged();

private:
    void UpdatePictureWarning();

    platform::Prompter& prompter_;
    std::array<QLineEdit*, kEditorRowCount> edits_{};
    std::array<QLabel*, kEditorRowCount> labels_{};
    QPushButton* browse_ = nullptr;
    QLabel* pictureWarning_ = nullptr;
};
