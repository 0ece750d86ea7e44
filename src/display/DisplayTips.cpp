/*
 * Shows a small coloured tip window for whichever of the four tool areas of the owner widget the
 * pointer is over. The constructor gives each tool its default text, and SetArea places it on the
 * owner. On the owner's tool tip event, ShowAt picks the tool through ToolAt and creates the label
 * the first time it is needed. Follow hides the label once the pointer leaves that tool's area.
 * shown_ holds the tool on screen, or -1 when none is.
 */
#include "display/DisplayTips.h"

#include <QLabel>
#include <QWidget>

namespace {

const QColor kTipBackground(0, 124, 254);

} // namespace

CDisplayTips::CDisplayTips(QWidget& owner) : owner_(owner) {
    tools_[Homepage].text = QStringLiteral("Homepage");
    tools_[Close].text = QStringLiteral("Close Display");
    tools_[Restore].text = QStringLiteral("Restore Display");
    tools_[Maximize].text = QStringLiteral("Maximize Display");
}

CDisplayTips::~CDisplayTips() {
    // The label has no Qt parent, so nothing else deletes it; data() is null when it was never
    // created, and deleting null does nothing.
    delete label_.data();
}

void CDisplayTips::SetArea(Tool tool, const QRect& area) {
    tools_[tool].area = area;
}

void CDisplayTips::SetText(Tool tool, const QString& text) {
    tools_[tool].text = text;
}

int CDisplayTips::ToolAt(QPoint point) const {
    for (int tool = 0; tool < kToolCount; ++tool) {
        const Entry& entry = tools_[std::size_t(tool)];
        // A tool with empty text is skipped even inside its area, so clearing a text turns that
        // tip off; where areas overlap, the tool earlier in the enum wins.
        if (!entry.text.isEmpty() && entry.area.contains(point))
            return tool;
    }
    return -1;
}

void CDisplayTips::ShowAt(QPoint point) {
    const int tool = ToolAt(point);
    if (tool < 0) {
        Hide();
        return;
    }
    if (!label_) {
        // A top-level tip window, owned here rather than by the card, so that it can
        // float over the main window's edge.
        label_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        label_->setAutoFillBackground(true);
        QPalette palette = label_->palette();
        palette.setColor(QPalette::Window, kTipBackground);
        palette.setColor(QPalette::WindowText, Qt::white);
        label_->setPalette(palette);
        label_->setMargin(2);
    }
    label_->setText(tools_[std::size_t(tool)].text);
    label_->adjustSize();
    // The label is top-level, so the point is mapped to screen coordinates and then moved 2 pixels
    // right and 20 down, clear of the pointer.
    label_->move(owner_.mapToGlobal(point) + QPoint(2, 20));
    label_->show();
    shown_ = tool;
}

void CDisplayTips::Follow(QPoint point) {
    if (shown_ >= 0 && ToolAt(point) != shown_)
        Hide();
}

void CDisplayTips::Hide() {
    if (label_)
        label_->hide();
    shown_ = -1;
}

QString CDisplayTips::Showing() const {
    // Visibility is checked as well, since the label can be hidden without Hide being called.
    return shown_ >= 0 && label_ && label_->isVisible() ? label_->text() : QString();
}
