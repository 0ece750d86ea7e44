/*
 * Implements the hyperlink label. It colours its text as link, visited or hover by rewriting its
 * own palette, resizes itself to its text when asked, and opens its target on a left button press
 * and release both inside it. A click goes through LinkTarget and then OpenLinkTarget, which fills
 * lastError_. It then either marks the link visited and emits LinkOpened, or beeps and shows the
 * error through the prompter. The target falls back to the text when none was set, so a label
 * given only text still opens.
 */
#include "controls/LinkStatic.h"

#include "controls/ColorRef.h"
#include "controls/LinkAddress.h"
#include "platform/Desktop.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace {

// Both defaults are in the 0x00BBGGRR form that ColorFromRef reads.
constexpr std::uint32_t kDefaultLink = 0x00EE0000;
constexpr std::uint32_t kDefaultVisited = 0x008B1A55;

} // namespace

CLinkStatic::CLinkStatic(platform::Desktop& desktop, platform::Prompter& prompter, QWidget* parent)
    : QLabel(parent), desktop_(desktop), prompter_(prompter),
      link_(controls::ColorFromRef(kDefaultLink)),
      visitedColour_(controls::ColorFromRef(kDefaultVisited)) {
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(false);
    // The first underline setting comes from underlined_'s initial value.
    QFont linkFont = font();
    linkFont.setUnderline(underlined_);
    setFont(linkFont);
    ApplyColour();
}

void CLinkStatic::SetLinkTarget(const QString& target) {
    target_ = target;
    // The text is filled from the target only when it is empty, so text set earlier is kept.
    if (text().isEmpty())
        setText(target);
    setToolTip(LinkTarget());
    FitToText();
}

QString CLinkStatic::LinkTarget() const {
    return target_.isEmpty() ? text() : target_;
}

void CLinkStatic::SetLinkText(const QString& text) {
    // Empty text falls back to the target, so the label shows the target rather than nothing.
    setText(text.isEmpty() ? target_ : text);
    setToolTip(LinkTarget());
    FitToText();
}

// A hover value below zero means the style's Highlight colour; zero or above is read as a
// 0x00BBGGRR colour.
void CLinkStatic::SetLinkColours(std::uint32_t link, std::uint32_t visited, std::int64_t hover) {
    link_ = controls::ColorFromRef(link);
    visitedColour_ = controls::ColorFromRef(visited);
    hover_ = hover;
    ApplyColour();
}

void CLinkStatic::SetVisitedState(bool visited) {
    visited_ = visited;
    ApplyColour();
}

void CLinkStatic::SetUnderlined(bool underlined) {
    underlined_ = underlined;
    QFont linkFont = font();
    linkFont.setUnderline(underlined);
    setFont(linkFont);
    update();
}

void CLinkStatic::SetFitToText(bool fit) {
    fitToText_ = fit;
}

void CLinkStatic::FitToText() {
    if (!fitToText_)
        return;
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    // margin() applies on both sides, so it is doubled; the contents margins are added separately.
    const int frame = 2 * margin();
    const QSize textSize = metrics.size(Qt::TextSingleLine, text());
    const int width = textSize.width() + margins.left() + margins.right() + frame;
    const int height = textSize.height() + margins.top() + margins.bottom() + frame;

    QRect area = geometry();
    const Qt::Alignment align = alignment();
    // With vertical centring the new height is centred in the old area: shrinking from 30 to 18
    // moves the top down by 6.
    if (align & Qt::AlignVCenter)
        area.setTop(area.top() + (area.height() - height) / 2);
    area.setHeight(height);
    // Horizontal centring works the same way. Right alignment keeps the right edge, so a 100-wide
    // area at x 0 fitted to 40 starts at 60.
    if (align & Qt::AlignHCenter)
        area.setLeft(area.left() + (area.width() - width) / 2);
    else if (align & Qt::AlignRight)
        area.setLeft(area.right() + 1 - width);
    area.setWidth(width);
    setGeometry(area);
}

bool CLinkStatic::OpenLinkTarget(const QString& target) {
    // lastError_ ends empty on success and holds a text on every failure, and Clicked relies on
    // this.
    lastError_.clear();
    const QUrl url = controls::LinkUrl(target);
    lastError_ = controls::LinkPreflightError(url);
    if (!lastError_.isEmpty())
        return false;
    if (desktop_.OpenUrl(url))
        return true;
    // The desktop tells no reason; what remains is that nothing handles this address.
    lastError_ = url.isLocalFile()
                     ? controls::OpenErrorText(controls::kNoAssociation)
                     : QStringLiteral("There is no application associated\nwith this address.");
    return false;
}

void CLinkStatic::ShowOpenError(int code) {
    ShowOpenError(controls::OpenErrorText(code));
}

void CLinkStatic::ShowOpenError(const QString& reason) {
    platform::MessageBox box;
    box.text = QStringLiteral("Unable to open hyperlink:\n\n") + reason;
    box.caption = QStringLiteral("Orvanta");
    box.icon = platform::Icon::Warning;
    box.buttons = platform::Buttons::Ok;
    prompter_.Message(box);
}

QColor CLinkStatic::CurrentColour() const {
    if (over_)
        return hover_ < 0 ? QApplication::palette().color(QPalette::Highlight)
                          : controls::ColorFromRef(std::uint32_t(hover_));
    return visited_ ? visitedColour_ : link_;
}

bool CLinkStatic::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // The target, even when it was never set and the text stands in for it.
        const auto* help = static_cast<QHelpEvent*>(event);
        // An empty target hides any tooltip. The event is consumed either way, so QLabel's own
        // tooltip handling never runs.
        if (LinkTarget().isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), LinkTarget(), this, rect());
        return true;
    }
    return QLabel::event(event);
}

void CLinkStatic::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    SetOver(true);
}

void CLinkStatic::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    SetOver(false);
}

void CLinkStatic::mouseMoveEvent(QMouseEvent* event) {
    QLabel::mouseMoveEvent(event);
    // Enter and leave can be missed while a button is held elsewhere; the pointer's
    // position settles it.
    SetOver(rect().contains(event->position().toPoint()));
}

void CLinkStatic::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        // The press is only recorded here; the link opens on the release.
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void CLinkStatic::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    // A click needs both press and release inside the label, so dragging out before releasing
    // cancels it.
    const bool click = pressed_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click)
        Clicked();
}

void CLinkStatic::SetOver(bool over) {
    // Repeated moves inside the label return here without repainting.
    if (over_ == over)
        return;
    over_ = over;
    ApplyColour();
}

void CLinkStatic::ApplyColour() {
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, CurrentColour());
    setPalette(colours);
    // repaint draws at once instead of queueing an update, so the new colour is visible before
    // this call returns.
    repaint();
}

void CLinkStatic::Clicked() {
    const QString target = LinkTarget();
    if (OpenLinkTarget(target)) {
        SetVisitedState(true);
        emit LinkOpened(target);
        return;
    }
    // On failure lastError_ holds the reason that OpenLinkTarget found.
    QApplication::beep();
    ShowOpenError(lastError_);
}
