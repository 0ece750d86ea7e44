#pragma once

#include "groups/Search.h"

#include <QDialog>

class CSearchHost;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The modeless search window: finds the next entry whose name, company or any field
// contains a text, in the current group or in all groups, and has the main window show
// it. It deletes itself when it closes and tells the host so.
class CSearchDlg final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kIdDialog = 147;
    static constexpr int kIdText = 1043;
    static constexpr int kIdFindNext = 1045;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdNames = 1085;
    static constexpr int kIdCompany = 1118;
    static constexpr int kIdAllFields = 1086;
    static constexpr int kIdAllGroups = 1091;
    static constexpr int kIdResult = 1038;

    explicit CSearchDlg(CSearchHost& host, QWidget* parent = nullptr);

    // "Find next".
    void OnFindNext();

    // A control by its number.
    QWidget* Control(int id) const;
    const CSearchScan& Scan() const { return scan_; }

    void done(int result) override;

private:
    void OnTextChanged();
    SearchMode Mode() const;
    void ShowHit(const SearchHit& hit, SearchMode mode, bool allGroups);

    CSearchHost& host_;
    CSearchScan scan_;

    QLineEdit* text_ = nullptr;
    QPushButton* findNext_ = nullptr;
    QRadioButton* names_ = nullptr;
    QRadioButton* company_ = nullptr;
    QRadioButton* allFields_ = nullptr;
    QCheckBox* allGroups_ = nullptr;
    QLabel* result_ = nullptr;
};
