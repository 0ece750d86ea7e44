#pragma once

#include "controls/MenuBuilder.h"
#include "note/NoteLayout.h"
#include "note/PostFields.h"

#include <QDialog>
#include <QPoint>
#include <vector>

namespace platform {
class Desktop;
class Prompter;
} // namespace platform

// A desktop note: a small yellow window without a frame that shows one entry, sized
// to its text. It is dragged by its body; its link opens the home page; its menu
// copies fields and closes it.
class CNoteDlg final : public QDialog {
    Q_OBJECT

public:
    CNoteDlg(note::CPostFields fields, platform::Desktop& desktop, QWidget* parent = nullptr);

    const note::CPostFields& Fields() const { return fields_; }
    const CNoteLayout& Layout() const { return layout_; }
    // A command of the note's menu.
    void OnCommand(int id);

    static constexpr QRgb kBackground = qRgb(248, 248, 16);
    static constexpr QRgb kLinkColour = qRgb(0, 255, 0);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool OverLink(QPoint point) const;

    note::CPostFields fields_;
    platform::Desktop& desktop_;
    CNoteLayout layout_;
    bool dragging_ = false;
    QPoint grab_;
};

// The note's right-click menu.
const std::vector<CMenuItem>& NoteMenu();

// The note program: a note for the fields in its arguments, or, with none, the
// message that there is nothing to show. Returns the program's exit code.
int RunNote(const QStringList& arguments, platform::Prompter& prompter, platform::Desktop& desktop);
