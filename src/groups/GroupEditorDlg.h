#pragma once

#include "groups/GroupTransfer.h"

#include <QDialog>
#include <array>
#include <vector>

class CGroupStore;
class QComboBox;
class QLabel;
class QListView;
class QStringListModel;

namespace platform {
class Prompter;
}

// The group editor: two groups side by side, and buttons that move or copy the
// selected entry from one to the other. Every change goes into the store at once;
// there is nothing to confirm or undo, so the caller refreshes its own view after the
// dialog closes, however it closed.
class CGroupEditorDlg final : public QDialog {
    Q_OBJECT

public:
    enum Side { Left = 0, Right = 1 };

    static constexpr int kIdDialog = 216;
    static constexpr int kIdByFirstName = 1134;
    static constexpr int kIdByLastName = 1133;
    static constexpr int kIdByCompanyName = 1135;
    static constexpr int kIdLeftGroup = 1064;
    static constexpr int kIdRightGroup = 1065;
    static constexpr int kIdLeftCount = 1139;
    static constexpr int kIdRightCount = 1138;
    static constexpr int kIdLeftList = 1000;
    static constexpr int kIdRightList = 1001;
    static constexpr int kIdMoveRight = 1080;
    static constexpr int kIdMoveLeft = 1081;
    static constexpr int kIdCopyRight = 1136;
    static constexpr int kIdCopyLeft = 1137;
    static constexpr int kIdOk = 1;

    CGroupEditorDlg(CGroupStore& store, platform::Prompter& prompter, QWidget* parent = nullptr);
    ~CGroupEditorDlg() override;

    // A control by its number.
    QWidget* Control(int id) const;

    int Group(Side side) const { return group_[side]; }
    int SortMethod() const { return sortMethod_; }
    // The lines a side shows, top to bottom.
    QStringList Lines(Side side) const;

    // The user chose index in a side's "Group:" list.
    void OnGroupChosen(Side side, int index);
    void OnSortMethod(int method);
    // Moves (or copies) the entry selected on side `from` to the other side.
    void OnTransfer(Side from, bool move);

private:
    void Fill(Side side);

    CGroupStore& store_;
    platform::Prompter& prompter_;
    int sortMethod_ = EditorByFirstName;
    std::array<int, 2> group_{0, 1};
    std::array<QComboBox*, 2> groups_{};
    std::array<QLabel*, 2> counters_{};
    std::array<QListView*, 2> lists_{};
    std::array<QStringListModel*, 2> models_{};
    // Each line's entry position - 1; the lists' rows say nothing about positions.
    std::array<std::vector<int>, 2> positions_;
};
