/*
 * Shows one entry in a frameless, fixed-size window whose layout is computed once, in the
 * constructor, by LayOutNote. paintEvent draws that layout, and the mouse handlers use its link
 * rectangle to open the home page or to change the cursor. A left press starts a drag, each move
 * shifts the window and the release ends the drag; on Wayland the compositor does the moving. The
 * right-click menu copies fields or closes the note. RunNote builds the dialog from the program's
 * arguments and runs it modally, or reports that there is no data.
 */
#include "note/NoteDlg.h"

#include "controls/Artwork.h"
#include "platform/Desktop.h"
#include "platform/Prompter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWindow>
#include <qdrawutil.h>

CNoteDlg::CNoteDlg(note::CPostFields fields, platform::Desktop& desktop, QWidget* parent)
    : QDialog(parent), fields_(std::move(fields)), desktop_(desktop) {
    // A plain top-level window keeps its task-bar entry; a tool window would lose it
    // on most desktops.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowIcon(artwork::AppIcon());
    setWindowTitle(fields_.Get(note::PostField::GroupName));
    setMouseTracking(true);
    setFont(notelook::TextFont());
    // The layout is measured with both fonts, and its window size fixes the dialog's size, so the
    // user cannot resize it.
    layout_ = LayOutNote(note::NoteTextOf(fields_), QFontMetrics(notelook::TextFont(), this),
                         QFontMetrics(notelook::LinkFont(), this));
    setFixedSize(layout_.window);
}

bool CNoteDlg::OverLink(QPoint point) const {
    // An empty link rectangle means the note shows no link, so no point lies over one.
    return !layout_.link.isEmpty() && layout_.link.contains(point);
}

void CNoteDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(kBackground));
    // Draws a one-pixel sunken frame in the palette's shades around the yellow fill.
    qDrawShadePanel(&painter, rect(), palette(), true, 1);
    painter.setFont(notelook::TextFont());
    painter.setPen(Qt::black);
    painter.drawText(layout_.text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, layout_.drawn);
    if (!layout_.link.isEmpty()) {
        painter.setFont(notelook::LinkFont());
        painter.setPen(QColor(kLinkColour));
        painter.drawText(layout_.link, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         note::kLinkText);
    }
}

void CNoteDlg::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        QMenu menu(this);
        FillMenu(menu, NoteMenu(), {[this](int id) { OnCommand(id); }, [](int) { return true; }});
        // The menu runs modally at the pointer; a chosen item comes back through OnCommand.
        menu.exec(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const bool overLink = OverLink(point);
    // Wayland lets only the compositor move windows.
    if (QWindow* window = windowHandle();
        !overLink && QGuiApplication::platformName() == QStringLiteral("wayland") && window &&
        window->startSystemMove())
        return;
    dragging_ = true;
    // grab_ is in widget coordinates: with grab (10,10) and the pointer at (15,12), mouseMoveEvent
    // moves the window by (5,2).
    grab_ = point;
    update();
    // The link opens on the press itself, after the drag state is set.
    if (overLink)
        desktop_.OpenUrl(QUrl::fromUserInput(fields_.Get(note::PostField::Homepage)));
}

void CNoteDlg::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (dragging_)
        move(pos() + (point - grab_));
    if (OverLink(point))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void CNoteDlg::mouseReleaseEvent(QMouseEvent* event) {
    // Only the left button's release ends a drag, matching the only button that starts one.
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
}

void CNoteDlg::keyPressEvent(QKeyEvent* event) {
    // Enter closes the note as Escape does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CNoteDlg::OnCommand(int id) {
    if (id == note::noteid::Close) {
        accept();
        return;
    }
    // CopiedText returns nothing for an id it does not know; the clipboard is then left unchanged.
    if (const std::optional<QString> text = note::CopiedText(fields_, id))
        QGuiApplication::clipboard()->setText(*text);
}

const std::vector<CMenuItem>& NoteMenu() {
    // Built once, on the first call, so every call returns the same menu.
    static const std::vector<CMenuItem> menu = [] {
        std::vector<CMenuItem> copy;
        for (const note::CCopyCommand& command : note::CopyCommands())
            copy.push_back(CMenuItem::Command(command.id, command.caption));
        return std::vector<CMenuItem>{CMenuItem::Popup("&Copy", std::move(copy)),
                                      CMenuItem::Separator(),
                                      CMenuItem::Command(note::noteid::Close, "C&lose")};
    }();
    return menu;
}

int RunNote(const QStringList& arguments, platform::Prompter& prompter,
            platform::Desktop& desktop) {
    const QString text = note::PostText(arguments);
    // With no data the user sees a message, and the program exits with code 0, the same code it
    // returns after showing a note.
    if (note::IsNoData(text)) {
        prompter.Message({QStringLiteral("No data. The program will exit now"),
                          QGuiApplication::applicationDisplayName(), platform::Icon::None,
                          platform::Buttons::Ok});
        return 0;
    }
    CNoteDlg window(note::ParsePostFields(text), desktop);
    window.exec();
    return 0;
}
