#include "display/ButtonDialog.h"

#include "controls/CommandIds.h"
#include "controls/ControlId.h"
#include "controls/MenuBuilder.h"
#include "display/DisplayMenu.h"
#include "display/DisplayerLibrary.h"
#include "display/QtDrawSurface.h"
#include "platform/Desktop.h"
#include "platform/Prompter.h"
#include "settings/Profile.h"

#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <cstring>

namespace {

const QString kKeyX = QStringLiteral("Displayx");
const QString kKeyY = QStringLiteral("Displayy");
const QString kKeyMaximized = QStringLiteral("DisplayMaximized");

// A picture is never scaled below this, even when the text leaves no room for it.
constexpr int kLeastPictureRoom = 64;

DisplayRect ToDisplayRect(const QRect& rect) {
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

bool Contains(const DisplayRect& rect, QPoint point) {
    return point.x() >= rect.left && point.x() < rect.right && point.y() >= rect.top &&
           point.y() < rect.bottom;
}

QString ResultText(const char (&text)[kDisplayResultTextSize]) {
    // A plug-in is not trusted to end its texts.
    return QString::fromUtf8(text, qsizetype(strnlen(text, kDisplayResultTextSize)));
}

// A stored corner is taken only where the card could have been left: right of the
// name list, below the group selector and inside the main window. Anything else (a
// corner written before the card had a place, or by hand, or a window now smaller)
// would cover the main window's controls or hide the card; the default place serves.
QPoint UsableCorner(QPoint stored, QPoint limit, const QWidget* parent) {
    const bool clear = stored.x() >= limit.x() && stored.y() >= limit.y();
    const bool inside = parent == nullptr || parent->rect().contains(stored);
    return clear && inside ? stored : limit;
}

} // namespace

// The plug-in's handle on this window, alive for one paint.
class CButtonDialog::Host final : public HostWindow {
public:
    explicit Host(CButtonDialog& window) : window_(window) {}
    void Move(const DisplayRect& rect) override { window_.MoveByPlugin(rect); }
    void Alert(const char* text, const char* caption) override {
        window_.QueueAlert(QString::fromUtf8(text ? text : ""),
                           QString::fromUtf8(caption ? caption : ""));
    }

private:
    CButtonDialog& window_;
};

CButtonDialog::CButtonDialog(platform::Prompter& prompter, platform::Desktop& desktop,
                             QWidget* parent, const QStringList& libraryCandidates)
    : QWidget(parent), prompter_(prompter), desktop_(desktop), tips_(*this) {
    controls::Named(this, kIdDialog);
    setGeometry(0, 0, 1, 1);
    hide();
    windowRect_ = geometry();
    draw_ = displayer_library::BindOrExit(prompter, libraryCandidates.isEmpty()
                                                        ? displayer_library::DefaultCandidates()
                                                        : libraryCandidates);
    // The plug-in paints every pixel of the card.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // Each item reports itself, whether the user picks it or a test triggers it.
    menu_ = display_menu::CreateMenu(
        this, {[this](int id) { OnCommand(id); }, [this](int id) { return IsCommandEnabled(id); }});
    connect(&pictures_, &CPictureLoader::Changed, this, qOverload<>(&QWidget::update));
    // A maximized card fills the main window, so it must follow every resize of it.
    if (parent)
        parent->installEventFilter(this);
}

CButtonDialog::~CButtonDialog() = default;

void CButtonDialog::SetNeighbours(QWidget* nameList, QWidget* groupSelector) {
    nameList_ = nameList;
    groupSelector_ = groupSelector;
}

void CButtonDialog::SetEntry(const CEntry& entry) {
    entry_ = entry;
    pictures_.Forget();
    pictureImage_ = QImage();
    update();
}

CEntry CButtonDialog::ShownEntry() const {
    CEntry shown = entry_;
    shown.SetGroupName(title_);
    return shown;
}

void CButtonDialog::SetGroupName(std::string name) {
    title_ = std::move(name);
    update();
}

void CButtonDialog::SetStyle(const DisplayColours& colours, const QString& fontFace) {
    colours_ = colours;
    fontFace_ = fontFace.toUtf8();
    update();
}

void CButtonDialog::SetLabels(const CFieldLabels& labels) {
    labels_ = labels;
    update();
}

void CButtonDialog::SetCodec(const TextCodec& codec) {
    codec_ = codec;
    update();
}

void CButtonDialog::SetCommandHandlers(CommandHandler run, CommandCheck enabled,
                                       EntryHandler beforeMenu) {
    run_ = std::move(run);
    enabled_ = std::move(enabled);
    beforeMenu_ = std::move(beforeMenu);
}

bool CButtonDialog::IsCommandEnabled(int commandId) const {
    if (commandId == cmd::DisplayAbout)
        return true;
    // Until the main window says otherwise a command has nobody to carry it out.
    return run_ && enabled_ && enabled_(commandId);
}

void CButtonDialog::OnCommand(int commandId) {
    if (commandId == cmd::DisplayAbout) {
        ShowAbout();
        return;
    }
    if (IsCommandEnabled(commandId))
        run_(commandId);
}

void CButtonDialog::OpenContextMenu(QPoint point) {
    if (beforeMenu_)
        beforeMenu_(ShownEntry());
    const auto actions = menu_->findChildren<QAction*>();
    for (QAction* action : actions) {
        if (const std::optional<int> id = CommandIdOf(*action))
            action->setEnabled(IsCommandEnabled(*id));
    }
    menu_->exec(mapToGlobal(point));
}

void CButtonDialog::SetMaximized(bool maximized) {
    maximized_ = maximized;
    update();
}

QRect CButtonDialog::RectInParent(const QWidget* widget) const {
    const QWidget* parent = parentWidget();
    if (!widget)
        return {};
    if (!parent || widget->parentWidget() == parent)
        return widget->geometry();
    return QRect(parent->mapFromGlobal(widget->mapToGlobal(QPoint(0, 0))), widget->size());
}

QPoint CButtonDialog::DefaultCorner() const {
    const QRect names = RectInParent(nameList_);
    const QRect selector = RectInParent(groupSelector_);
    return {names.x() + names.width() + 5, selector.y() + selector.height() + 2};
}

void CButtonDialog::Place(const CProfile& profile) {
    const QPoint fallback = DefaultCorner();
    const QPoint stored =
        UsableCorner({profile.ReadInt(kKeyX, fallback.x()), profile.ReadInt(kKeyY, fallback.y())},
                     fallback, parentWidget());
    if (profile.ReadInt(kKeyMaximized, 0) == 1) {
        // Coming from the normal state, a later restore goes back to the stored place.
        if (!maximized_)
            corner_ = stored;
        if (!placed_)
            move(stored); // until the paint maximizes it
        placed_ = true;
        SetMaximized(true);
        return;
    }
    move(stored);
    placed_ = true;
    windowRect_ = geometry();
    update();
}

bool CButtonDialog::SavePlacement(CProfile& profile) const {
    // Never placed, the card still has its creation rectangle at the origin; its place
    // is the default one beside the name list.
    const QPoint corner = placed_ ? pos() : DefaultCorner();
    bool written = profile.WriteInt(kKeyX.toLower(), corner.x());
    written = profile.WriteInt(kKeyY.toLower(), corner.y()) && written;
    return profile.WriteInt(kKeyMaximized, maximized_ ? 1 : 0) && written;
}

void CButtonDialog::MoveByPlugin(const DisplayRect& rect) {
    QRect target = ToQRect(rect);
    target.setSize(target.size().expandedTo(QSize(0, 0)));
    requested_ = target;
    if (target == geometry())
        return;
    // No repaint from inside the paint: the move marks the card dirty and the next
    // paint, with the same inputs, asks for the same rectangle and stops there.
    setGeometry(target);
    windowRect_ = geometry();
    update();
}

void CButtonDialog::QueueAlert(QString text, QString caption) {
    // Paints behind an open box would only stack the same box again.
    if (showingAlerts_)
        return;
    // A modal box cannot run inside a paint; it follows as soon as the paint is over.
    const bool first = alerts_.empty();
    alerts_.emplace_back(std::move(text), std::move(caption));
    if (first)
        QMetaObject::invokeMethod(this, &CButtonDialog::ShowAlerts, Qt::QueuedConnection);
}

void CButtonDialog::ShowAlerts() {
    const auto alerts = std::exchange(alerts_, {});
    showingAlerts_ = true;
    for (const auto& [text, caption] : alerts)
        platform::Tell(prompter_, text, caption, platform::Icon::None);
    showingAlerts_ = false;
}

void CButtonDialog::ShowAbout() {
    platform::Tell(prompter_,
                   QStringLiteral("Creator : ") + ResultText(result_.creator) +
                       QStringLiteral("\n\nComments : ") + ResultText(result_.comments),
                   QStringLiteral("About Display"), platform::Icon::Information);
}

PictureBox CButtonDialog::DecodeBox() const {
    // Never shown larger than the screen, so never decoded larger either.
    const QScreen* shown = screen();
    const QSize size = shown ? shown->availableSize() : QSize(1920, 1080);
    return {std::max(size.width(), 64), std::max(size.height(), 64)};
}

void CButtonDialog::LoadPicture(DisplayStyle& style, const DisplayLayout& layout) {
    const std::string_view path = entry_.Get(CEntry::Field::Picture);
    style.pictureWidth = 0;
    style.pictureHeight = 0;
    const std::string file =
        path.empty() ? std::string() : QFile::encodeName(codec_.ToUi(path)).toStdString();
    if (pictures_.Show(file, DecodeBox()) != CPictureLoader::State::Ready) {
        pictureImage_ = QImage();
        return;
    }
    // The room from the card's left edge to the main window's right, and from below
    // the text (where the last paint put the picture) to the main window's bottom,
    // less the card's margins. The text does not depend on the picture, so the next
    // paint finds the same place.
    const QFontMetrics metrics(font());
    const int title = metrics.height() + std::max(0, metrics.leading());
    pictureTopUsed_ = result_.pictureTop;
    const int top = layout.window.top + std::max(result_.pictureTop, title);
    const PictureBox room{
        std::max(kLeastPictureRoom, layout.hostArea.right - layout.window.left - 10),
        std::max(kLeastPictureRoom, layout.hostArea.bottom - top - 5)};
    const QImage decoded = pictures_.Image();
    const PictureBox size = FitInside(decoded.width(), decoded.height(), room);
    if (size.width == decoded.width() && size.height == decoded.height())
        pictureImage_ = decoded;
    else if (shownFrom_ != decoded.cacheKey() || pictureImage_.width() != size.width ||
             pictureImage_.height() != size.height)
        pictureImage_ = decoded.scaled(size.width, size.height, Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
    shownFrom_ = decoded.cacheKey();
    style.pictureWidth = pictureImage_.width();
    style.pictureHeight = pictureImage_.height();
}

void CButtonDialog::paintEvent(QPaintEvent*) {
    using Field = CEntry::Field;
    const std::string fullName = entry_.GetFullName();
    const std::string cityLine = entry_.GetCityStateZip();
    const auto text = [this](Field field) { return entry_.CStr(field); };
    const DisplayTexts texts{
        text(Field::FirstName),     text(Field::LastName),  fullName.c_str(),
        text(Field::CompanyName),   text(Field::HomePhone), text(Field::WorkPhone),
        text(Field::MobilePhone),   text(Field::FaxNumber), text(Field::PagerNumber),
        text(Field::StreetAddress), cityLine.c_str(),       text(Field::Country),
        text(Field::EmailAddress),  text(Field::Note),      text(Field::Homepage),
        text(Field::Picture),       title_.c_str(),
    };

    const auto label = [this](int which) { return labels_.Get(which).c_str(); };
    DisplayStyle style{colours_.text,
                       colours_.background,
                       fontFace_.constData(),
                       colours_.link,
                       maximized_ ? 1 : 0,
                       0,
                       0,
                       label(CFieldLabels::Work),
                       label(CFieldLabels::Home),
                       label(CFieldLabels::Fax),
                       label(CFieldLabels::Pager),
                       label(CFieldLabels::Mobile)};

    windowRect_ = geometry();
    const QWidget* parent = parentWidget();
    const DisplayLayout layout{ToDisplayRect(parent ? parent->rect() : rect()),
                               ToDisplayRect(RectInParent(nameList_)),
                               ToDisplayRect(RectInParent(groupSelector_)), ToDisplayRect(rect()),
                               ToDisplayRect(windowRect_)};

    LoadPicture(style, layout);

    QPainter painter(this);
    {
        CQtDrawSurface surface(painter, codec_, font());
        Host host(*this);
        result_ = draw_(surface, texts, style, layout, host);
    }
    if (!pictureImage_.isNull()) {
        painter.drawImage(QPoint(result_.pictureLeft, result_.pictureTop), pictureImage_);
        // Sized for where the last entry's picture went; a maximized card does not
        // move when it changes, so nothing else would paint it again.
        if (result_.pictureTop != pictureTopUsed_)
            update();
    }

    tips_.SetArea(CDisplayTips::Close, ToQRect(result_.closeArea));
    tips_.SetArea(CDisplayTips::Maximize, ToQRect(result_.maximizeArea));
    tips_.SetArea(CDisplayTips::Restore, ToQRect(result_.restoreArea));
    tips_.SetArea(CDisplayTips::Homepage, ToQRect(result_.linkArea));
    tips_.SetText(CDisplayTips::Homepage, codec_.ToUi(entry_.Get(Field::Homepage)));
}

bool CButtonDialog::InLink(QPoint point) const {
    return !entry_.Get(CEntry::Field::Homepage).empty() && Contains(result_.linkArea, point);
}

void CButtonDialog::UpdateHot(QPoint point) {
    hot_ = InLink(point) || Contains(result_.closeArea, point) ||
           Contains(result_.maximizeArea, point) || Contains(result_.restoreArea, point);
    if (hot_)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void CButtonDialog::OpenHomepage() {
    const QString homepage = codec_.ToUi(entry_.Get(CEntry::Field::Homepage)).trimmed();
    // The desktop opens it; a failure is not reported, as the user sees nothing open.
    desktop_.OpenUrl(QUrl::fromUserInput(homepage));
}

void CButtonDialog::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        OpenContextMenu(point);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    update();
    if (!maximized_) {
        dragging_ = true;
        windowRect_ = geometry();
        dragSize_ = windowRect_.size();
        grab_ = point;
        corner_ = windowRect_.topLeft();
    }
    if (Contains(result_.closeArea, point)) {
        hide();
        dragging_ = false;
    }
    if (Contains(result_.maximizeArea, point)) {
        dragging_ = false;
        // Pressed again while maximized it would forget the place to go back to.
        if (!maximized_) {
            corner_ = windowRect_.topLeft();
            maximized_ = true;
        }
    }
    if (Contains(result_.restoreArea, point)) {
        dragging_ = false;
        maximized_ = false;
        move(corner_);
        windowRect_ = geometry();
    }
    if (InLink(point))
        OpenHomepage();
}

void CButtonDialog::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (dragging_) {
        const QPoint corner = geometry().topLeft() + (point - grab_);
        setGeometry(QRect(corner, dragSize_));
        windowRect_ = geometry();
    }
    UpdateHot(point);
    tips_.Follow(point);
    QWidget::mouseMoveEvent(event);
}

void CButtonDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    update();
    dragging_ = false;
    if (maximized_)
        return;
    KeepInsideLimits();
    windowRect_ = geometry();
    update();
}

void CButtonDialog::KeepInsideLimits() {
    const QPoint limit = DefaultCorner();
    QPoint corner = pos();
    if (corner.x() <= limit.x())
        corner.setX(limit.x());
    if (corner.y() < limit.y())
        corner.setY(limit.y());
    move(corner);
}

void CButtonDialog::leaveEvent(QEvent* event) {
    hot_ = false;
    unsetCursor();
    tips_.Hide();
    QWidget::leaveEvent(event);
}

bool CButtonDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        update();
    return QWidget::eventFilter(watched, event);
}

bool CButtonDialog::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        tips_.ShowAt(static_cast<QHelpEvent*>(event)->pos());
        return true;
    }
    return QWidget::event(event);
}
