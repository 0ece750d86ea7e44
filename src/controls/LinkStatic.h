#pragma once

#include <QColor>
#include <QLabel>
#include <cstdint>

namespace platform {
class Desktop;
class Prompter;
} // namespace platform

// A label that is a hyperlink: underlined text in the link colour, the hover colour
// while the pointer is over it, a hand cursor, the target as its tool tip. A click
// opens the target through the desktop and marks the link visited.
class CLinkStatic : public QLabel {
    Q_OBJECT

public:
    CLinkStatic(platform::Desktop& desktop, platform::Prompter& prompter,
                QWidget* parent = nullptr);

    // An empty target means the label's own text; an empty text shows the target.
    void SetLinkTarget(const QString& target);
    QString LinkTarget() const;
    // Sets the text (refitting the control); an empty text shows the target.
    void SetLinkText(const QString& text);

    // Colours are 0x00BBGGRR; a hover of -1 is the desktop's highlight colour.
    void SetLinkColours(std::uint32_t link, std::uint32_t visited, std::int64_t hover);
    void SetVisitedState(bool visited);
    void SetUnderlined(bool underlined);
    void SetFitToText(bool fit);

    // Shrinks the control to its text, keeping the edge its alignment names.
    void FitToText();

    // Opens the target through the desktop; on failure the reason is kept for
    // ShowOpenError().
    bool OpenLinkTarget(const QString& target);
    // The hyperlink error box, for a classic shell open code or for a reason text.
    void ShowOpenError(int code);
    void ShowOpenError(const QString& reason);
    QString LastOpenError() const { return lastError_; }

    bool IsVisited() const { return visited_; }
    bool IsOver() const { return over_; }
    bool IsUnderlined() const { return underlined_; }
    QColor CurrentColour() const;

signals:
    // After a successful open.
    void LinkOpened(const QString& target);

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetOver(bool over);
    void ApplyColour();
    void Clicked();

    platform::Desktop& desktop_;
    platform::Prompter& prompter_;
    QString target_;
    QColor link_;
    QColor visitedColour_;
    std::int64_t hover_ = -1;
    bool over_ = false;
    bool visited_ = false;
    bool underlined_ = true;
    bool fitToText_ = true;
    bool pressed_ = false;
    QString lastError_;
};
