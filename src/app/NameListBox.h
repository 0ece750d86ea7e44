#pragma once

#include "app/MainMenu.h"
#include "app/NameListModel.h"

#include <QListView>
#include <functional>

// The name list: 16-pixel items with an icon, sorted by the store, one selection.
// Commands of its menu and the Delete key go to the owner through hooks.
class CNameListBox final : public QListView {
    Q_OBJECT

public:
    explicit CNameListBox(QWidget* parent = nullptr);

    CNameListModel& Model() { return model_; }
    const CNameListModel& Model() const { return model_; }

    // The selected row, or -1.
    int CurrentRow() const;
    // Selects a row (-1 clears the selection) and scrolls to it, without telling the
    // owner: the caller decides whether the selection handler runs.
    void SelectRow(int row);

    // One step of the navigation buttons: direction 0 forward, 1 back. Does not tell
    // the owner; the button does when it is released.
    void Step(int direction);

    CMenuHooks commands;
    // Called when the user changes the selection (not for Step).
    std::function<void()> onSelectionChanged;
    std::function<void()> onDoubleClick;
    std::function<void()> onDeleteKey;

    static constexpr int kItemHeight = 16;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CNameListModel model_;
    bool quiet_ = false;
};
