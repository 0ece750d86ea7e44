#pragma once

#include <QComboBox>

// The group selector: a drop-down list of the group names, each 16 pixels high with
// the group picture, the selected one on green.
class CGroupSelector final : public QComboBox {
    Q_OBJECT

public:
    explicit CGroupSelector(QWidget* parent = nullptr);

    static constexpr int kItemHeight = 16;
    static inline const QColor kHighlight{0x00, 0xFF, 0x00};

protected:
    void paintEvent(QPaintEvent* event) override;
};
