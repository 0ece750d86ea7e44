#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <array>

class QLabel;
class QWidget;

// The card's four tool tips, each bound to an area of the card. They wear the title
// bar's colours, which the desktop's own tips cannot be asked to do one by one.
class CDisplayTips {
public:
    enum Tool { Homepage, Close, Restore, Maximize };
    static constexpr int kToolCount = 4;

    explicit CDisplayTips(QWidget& owner);
    ~CDisplayTips();
    CDisplayTips(const CDisplayTips&) = delete;
    CDisplayTips& operator=(const CDisplayTips&) = delete;

    void SetArea(Tool tool, const QRect& area);
    void SetText(Tool tool, const QString& text);
    QRect Area(Tool tool) const { return tools_[tool].area; }
    QString Text(Tool tool) const { return tools_[tool].text; }

    // The tool under point (owner coordinates) that has something to say, or -1.
    int ToolAt(QPoint point) const;

    // At the owner's tool tip event: shows the tip of the tool under point, or hides.
    void ShowAt(QPoint point);
    // At every mouse move: a tip stays only while the pointer is in its area.
    void Follow(QPoint point);
    void Hide();

    // The text of the tip on screen; empty when none shows.
    QString Showing() const;

private:
    struct Entry {
        QRect area;
        QString text;
    };

    QWidget& owner_;
    std::array<Entry, kToolCount> tools_;
    QPointer<QLabel> label_;
    int shown_ = -1;
};
