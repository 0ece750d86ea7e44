#pragma once

#include "FakeDesktop.h"
#include "FakePrompter.h"
#include "display/ButtonDialog.h"
#include "settings/Profile.h"

#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

namespace orvtest {

// The main window as the card sees it: a client area with a name list on the left and
// a group selector across the top, and the card with the real display library unless
// the test names another.
struct DisplayWindowFixture {
    static constexpr QRect kNameList{4, 100, 150, 400};
    static constexpr QRect kGroupSelector{40, 60, 700, 24};
    static constexpr QSize kClientSize{800, 600};

    explicit DisplayWindowFixture(const QString& library = QStringLiteral(ORV_DISPLAYER_PATH));

    // The corner the card is kept right of and below.
    static QPoint Limit() {
        return {kNameList.x() + kNameList.width() + 5,
                kGroupSelector.y() + kGroupSelector.height() + 2};
    }

    // Selects entry as the main window does: texts, show, placement from the profile,
    // then paints until the card stops resizing itself. The last picture of the card.
    QPixmap Select(const CEntry& entry);
    // Paints until the card's rectangle is stable, after waiting for a picture that is
    // being decoded; at most a few rounds.
    QPixmap Settle();

    // Mouse events straight to the card, in its own coordinates.
    void Press(QPoint point, Qt::MouseButton button = Qt::LeftButton);
    void MoveTo(QPoint point, Qt::MouseButtons buttons = Qt::LeftButton);
    void Release(QPoint point);

    QPoint Center(const DisplayRect& rect) const {
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    FakePrompter prompter;
    FakeDesktop desktop;
    QTemporaryDir folder;
    std::unique_ptr<CProfile> profile;
    QWidget main;
    QWidget* nameList;
    QWidget* groupSelector;
    std::unique_ptr<CButtonDialog> display;
};

// An entry with every field the card shows.
CEntry FullEntry();

} // namespace orvtest
