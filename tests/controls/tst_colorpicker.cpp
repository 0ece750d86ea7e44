/*
 * Checks the colour picker button, its popup dialog and the palette they share. `Picker::Click`
 * presses the button and feeds scripted steps to the popup from timers, so the steps run while the
 * click is still being handled. The prompter's `colors` queue supplies the answers of the colour
 * chooser, and `colorRequests` records the colour each request started from. Tests cover which
 * cell or chooser colour is taken, how ranks change, that dismissing changes nothing, where the
 * popup opens and how the button is drawn in each state.
 */
#include "FakePrompter.h"
#include "PaletteContents.h"
#include "controls/ColorPalette.h"
#include "controls/ColorPickerButton.h"
#include "controls/ColorPopupDlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

using orvtest::FakePrompter;

using orvtest::Colours;
using orvtest::Ranks;

namespace {

// A window with one picker in it, its own palette and a scripted colour chooser.
struct Picker {
    FakePrompter prompter;
    CColorPalette palette;
    QWidget window;
    CColorPickerButton* button;

    // The button is given the picker's own prompter and palette, so each test reads both back
    // after a click.
    Picker() : button(new CColorPickerButton(prompter, palette, &window)) {
        window.resize(300, 200);
        button->setGeometry(20, 20, 60, 22);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Clicks the button and, once the popup shows, runs each step in turn, one per
    // showing of the popup. The popup is cancelled after a while if a step leaves it
    // open, so that a fault fails the test instead of hanging it.
    void Click(std::vector<std::function<void(CColorPopupDlg&)>> steps) {
        // The remaining steps live on the heap, so the copies of the lambda queued by each timer
        // share one list that outlives this call.
        auto remaining = std::make_shared<decltype(steps)>(std::move(steps));
        auto next = std::make_shared<std::function<void()>>();
        *next = [remaining, next] {
            auto* popup = qobject_cast<CColorPopupDlg*>(QApplication::activePopupWidget());
            // When no colour popup is the active popup, or no steps are left, the chain of timers
            // ends here.
            if (!popup || remaining->empty())
                return;
            // The step is taken off the list before it runs, so a later call sees the next step.
            auto step = remaining->front();
            remaining->erase(remaining->begin());
            // The next call is queued before the step runs, so it is already waiting when the step
            // hands control back to the popup's event loop.
            QTimer::singleShot(0, [next] { (*next)(); });
            // The timer is tied to the popup as its context, so it is dropped if the popup is
            // destroyed first.
            QTimer::singleShot(3000, popup, &QDialog::reject);
            step(*popup);
        };
        QTimer::singleShot(0, [next] { (*next)(); });
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // When the control is missing, QVERIFY records the failure and returns from this helper only.
    static void ClickControl(CColorPopupDlg& popup, int id) {
        QAbstractButton* control = popup.Control(id);
        QVERIFY(control);
        QTest::mouseClick(control, Qt::LeftButton);
    }
};

} // namespace

class TestColorPicker : public QObject {
    Q_OBJECT

private slots:
    void startsWhite() {
        FakePrompter prompter;
        // Built with no palette or parent. No popup exists until the first click.
        CColorPickerButton button(prompter);
        QCOMPARE(button.Color(), 0xFFFFFFu);
        QVERIFY(!button.Popup());
    }

    void popupShowsTheSharedCells() {
        Picker picker;
        // The palette is changed before the click, so the popup must show the cells as they are at
        // that moment.
        picker.palette.UseColour(0x123456);
        bool checked = false;
        picker.Click({[&](CColorPopupDlg& popup) {
            QCOMPARE(popup.objectName(), QString("5100"));
            QVERIFY(!popup.windowFlags().testFlag(Qt::WindowTitleHint));
            for (int cell = 0; cell < CColorPalette::kCells; ++cell) {
                QAbstractButton* control = popup.Control(CColorPopupDlg::kIdFirstCell + cell);
                QVERIFY(control);
                // Each cell must be a flat fill of its palette colour. Red is the low byte, green
                // the middle byte and blue the high byte, so 0x123456 is drawn as (0x56, 0x34,
                // 0x12).
                const QImage image = control->grab().toImage();
                // Only the colour: no border, no focus mark, even on the focused cell.
                for (const QPoint point :
                     {QPoint(0, 0), image.rect().center(), image.rect().bottomRight()})
                    QCOMPARE(image.pixelColor(point).rgb(),
                             QColor(int(picker.palette.Colour(cell) & 0xFF),
                                    int((picker.palette.Colour(cell) >> 8) & 0xFF),
                                    int((picker.palette.Colour(cell) >> 16) & 0xFF))
                                 .rgb());
            }
            QCOMPARE(popup.Control(CColorPopupDlg::kIdOther)->text(), QString("Other..."));
            checked = true;
            popup.reject();
        }});
        // Proves the step ran. Had the popup never shown, none of the checks above would have run.
        QVERIFY(checked);
    }

    void cellClickTakesItsColour_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<quint32>("colour");
        // The expected colours are the starting palette's colours for cells 10, 0 and 19.
        QTest::newRow("least recent cell") << CColorPopupDlg::kIdFirstCell + 10 << 0xF0FBFFu;
        QTest::newRow("first cell") << CColorPopupDlg::kIdFirstCell << 0x000000u;
        QTest::newRow("last cell") << CColorPopupDlg::kIdFirstCell + 19 << 0xFFFFFFu;
    }
    void cellClickTakesItsColour() {
        QFETCH(int, id);
        QFETCH(quint32, colour);
        Picker picker;
        // The starting colour differs from all three expected colours, so a change is visible.
        picker.button->SetColor(0x0000FF);
        QSignalSpy chosen(picker.button, &CColorPickerButton::colorChosen);
        picker.Click({[id](CColorPopupDlg& popup) { Picker::ClickControl(popup, id); }});
        QCOMPARE(picker.button->Color(), colour);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).value<std::uint32_t>(), colour);
        // The clicked cell becomes the most recent.
        QCOMPARE(picker.palette.Rank(id - CColorPopupDlg::kIdFirstCell), 1);
        QVERIFY(!picker.button->Popup()->isVisible());
        // A cell click never opens the chooser.
        QVERIFY(picker.prompter.colorRequests.empty());
    }

    void otherTakesTheChoosersColour_data() {
        QTest::addColumn<quint32>("chosen");
        QTest::addColumn<int>("cell");
        QTest::addColumn<bool>("newColour");
        // A new colour replaces cell 10, the least recent at start. 0x00FF00 is already in cell
        // 14, so that cell is reused and no colour changes.
        QTest::newRow("new colour replaces the least recent cell") << 0x123456u << 10 << true;
        QTest::newRow("colour already in the palette") << 0x00FF00u << 14 << false;
    }
    void otherTakesTheChoosersColour() {
        QFETCH(quint32, chosen);
        QFETCH(int, cell);
        QFETCH(bool, newColour);
        Picker picker;
        // The one answer the chooser will give.
        picker.prompter.colors.push_back(chosen);
        const QList<quint32> before = Colours(picker.palette);
        QSignalSpy spy(picker.button, &CColorPickerButton::colorChosen);
        picker.Click(
            {[](CColorPopupDlg& popup) { Picker::ClickControl(popup, CColorPopupDlg::kIdOther); }});
        // The chooser starts from black.
        QCOMPARE(picker.prompter.colorRequests, std::vector<std::uint32_t>{0});
        QCOMPARE(picker.button->Color(), chosen);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(picker.palette.Rank(cell), 1);
        // Only the chosen cell may differ from the palette before the click.
        QList<quint32> expected = before;
        expected[cell] = chosen;
        QCOMPARE(Colours(picker.palette), expected);
        // Ties the data column to whether the cell's colour actually changed.
        QCOMPARE(before[cell] != chosen, newColour);
        QVERIFY(!picker.button->Popup()->isVisible());
    }

    void cancelledChooserKeepsThePopup() {
        Picker picker;
        picker.button->SetColor(0x0000FF);
        // An empty answer is the chooser being cancelled.
        picker.prompter.colors.push_back(std::nullopt);
        // Ranks before the click, compared after the cancel to show that nothing moved.
        const QList<int> ranks = Ranks(picker.palette);
        QRect firstPlace;
        bool backAgain = false;
        picker.Click({[&](CColorPopupDlg& popup) {
                          firstPlace = popup.geometry();
                          Picker::ClickControl(popup, CColorPopupDlg::kIdOther);
                      },
                      [&](CColorPopupDlg& popup) {
                          // Still there, where it was, and it still takes a click.
                          backAgain = popup.isVisible() && popup.geometry() == firstPlace;
                          QCOMPARE(Ranks(picker.palette), ranks);
                          Picker::ClickControl(popup, CColorPopupDlg::kIdFirstCell + 2);
                      }});
        QVERIFY(backAgain);
        // The chooser is asked only once, for the first showing.
        QCOMPARE(picker.prompter.colorRequests.size(), std::size_t(1));
        // Cell 2 holds 0x008000 in the starting palette.
        QCOMPARE(picker.button->Color(), 0x008000u);
        QCOMPARE(picker.palette.Rank(2), 1);
    }

    // Presses go through the window system, as the desktop delivers them, so that the
    // popup sees them the way it does at run time.
    void dismissingKeepsTheColour_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("press on the window below") << "window";
        QTest::newRow("press beside the popup") << "beside";
        QTest::newRow("escape") << "escape";
        // The press that closes the popup must not open it again.
        QTest::newRow("click on its own button") << "button";
    }
    void dismissingKeepsTheColour() {
        QFETCH(QString, how);
        Picker picker;
        picker.button->SetColor(0x0000FF);
        QSignalSpy spy(picker.button, &CColorPickerButton::colorChosen);
        bool wasOpen = false;
        bool closedAtOnce = false;
        int showings = 0;
        picker.Click({[&](CColorPopupDlg& popup) {
            // Counts the finished signals, so a popup reopened by the dismissing press would count
            // twice.
            QObject::connect(&popup, &QDialog::finished, [&showings] { ++showings; });
            wasOpen = popup.isVisible();
            // The presses go to the window handles: to the main window at (250, 150), or to the
            // popup's window just past its right edge.
            if (how == "window")
                QTest::mousePress(picker.window.windowHandle(), Qt::LeftButton, {},
                                  QPoint(250, 150));
            else if (how == "beside")
                QTest::mousePress(popup.windowHandle(), Qt::LeftButton, {},
                                  QPoint(popup.width() + 20, 5));
            else if (how == "escape")
                QTest::keyClick(&popup, Qt::Key_Escape);
            // The popup must already be hidden when the press or key returns.
            closedAtOnce = !popup.isVisible();
            // The press at the button's centre, in window coordinates, closes the popup. The
            // release then ends the click on the button.
            if (how == "button") {
                const QPoint centre = picker.button->geometry().center();
                QTest::mousePress(picker.window.windowHandle(), Qt::LeftButton, {}, centre);
                closedAtOnce = !popup.isVisible();
                QTest::mouseRelease(picker.window.windowHandle(), Qt::LeftButton, {}, centre);
            }
        }});
        QVERIFY(wasOpen);
        QVERIFY(closedAtOnce);
        // Exactly one showing ended, so the release did not open the popup again.
        QCOMPARE(showings, 1);
        QVERIFY(!picker.button->Popup()->isVisible());
        QCOMPARE(picker.button->Color(), 0x0000FFu);
        QCOMPARE(spy.count(), 0);
        // Ranks equal those of a new palette, so dismissing left them alone.
        QCOMPARE(Ranks(picker.palette), Ranks(CColorPalette()));
        QVERIFY(picker.prompter.colorRequests.empty());
    }

    void keyboardPicksACell() {
        Picker picker;
        picker.Click({[](CColorPopupDlg& popup) {
            // Two tabs and Return land on the cell holding 0x008000, the colour that cell 2 gives
            // in cancelledChooserKeepsThePopup.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            Q_UNUSED(popup);
        }});
        QCOMPARE(picker.button->Color(), 0x008000u);
    }

    void popupOpensAtTheButton_data() {
        QTest::addColumn<bool>("nearBottom");
        QTest::newRow("below") << false;
        QTest::newRow("above near the screen's bottom") << true;
    }
    void popupOpensAtTheButton() {
        QFETCH(bool, nearBottom);
        Picker picker;
        const QRect screen = picker.window.screen()->geometry();
        // Placing the window 60 pixels above the screen's bottom leaves no room below the button
        // for the popup.
        if (nearBottom)
            picker.window.move(100, screen.bottom() - 60);
        else
            picker.window.move(100, 100);
        QRect popupPlace;
        QRect buttonPlace;
        picker.Click({[&](CColorPopupDlg& popup) {
            popupPlace = popup.geometry();
            // The button's rectangle in global coordinates, to compare with the popup's geometry.
            buttonPlace = QRect(picker.button->mapToGlobal(QPoint(0, 0)), picker.button->size());
            popup.reject();
        }});
        // QRect's bottom is inclusive, hence the + 1. Below means the popup's top is the row after
        // the button, and above means the popup ends on the row before it.
        QCOMPARE(popupPlace.left(), buttonPlace.left());
        if (nearBottom)
            QCOMPARE(popupPlace.bottom() + 1, buttonPlace.top());
        else
            QCOMPARE(popupPlace.top(), buttonPlace.bottom() + 1);
        // The whole popup stays on the screen in both cases.
        QVERIFY(screen.contains(popupPlace));
    }

    void drawing_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("focus");
        QTest::addColumn<QList<QPoint>>("points");
        QTest::addColumn<QList<QColor>>("colours");
        // The two lists pair by index. In the enabled row the outer right and bottom edges are
        // black with grey one pixel in, the left and top lines are white, and the swatch shows at
        // (20, 10).
        const QColor black(0, 0, 0);
        const QColor white(255, 255, 255);
        const QColor grey(128, 128, 128);
        const QColor swatch(0x12, 0x34, 0x56);
        const QColor face; // the button face, filled in by the test
        // A 60 x 22 button: right = 60, bottom = 22, mid = 11.
        QTest::newRow("enabled") << true << false << false
                                 << QList<QPoint>{{59, 10}, {10, 21}, {58, 10}, {1, 10},
                                                  {10, 1},  {50, 10}, {49, 10}, {56, 10},
                                                  {52, 10}, {53, 11}, {54, 12}, {5, 4},
                                                  {44, 17}, {20, 10}, {3, 3},   {45, 10}}
                                 << QList<QColor>{black, black,  grey,  white, white, white,
                                                  grey,  black,  black, black, black, black,
                                                  black, swatch, face,  face};
        // Disabled, the arrow's pixels are white with grey ones one pixel up and left, and the
        // swatch area shows only the face.
        QTest::newRow("disabled: no swatch, etched arrow")
            << false << false << false << QList<QPoint>{{56, 10}, {55, 11}, {54, 12}, {55, 10},
                                                        {52, 10}, {53, 11}, {5, 4},   {20, 10}}
            << QList<QColor>{white, white, white, grey, grey, grey, face, face};
        // Pressed, the edge colours swap, and the content moves one pixel down and right: the
        // black at (5, 4) is now at (6, 5).
        QTest::newRow("pressed: sunken and shifted")
            << true << true << false
            << QList<QPoint>{{0, 10}, {10, 0}, {59, 10}, {10, 21}, {1, 10}, {10, 1},
                             {6, 5},  {5, 4},  {55, 12}, {51, 10}, {21, 11}}
            << QList<QColor>{grey,  grey, white, white, black, black,
                             black, face, black, white, swatch};
        // The focus mark alternates black and face pixels, at (3, 3), (4, 3) and (5, 3).
        QTest::newRow("focused: dotted mark inside")
            << true << false << true
            << QList<QPoint>{{3, 3}, {5, 3}, {4, 3}, {56, 5}, {56, 7}, {3, 18}, {55, 18}}
            << QList<QColor>{black, black, face, black, black, black, black};
    }
    void drawing() {
        QFETCH(bool, enabled);
        QFETCH(bool, down);
        QFETCH(bool, focus);
        QFETCH(QList<QPoint>, points);
        QFETCH(QList<QColor>, colours);
        Picker picker;
        CColorPickerButton& button = *picker.button;
        // With red in the low byte, 0x563412 is drawn as (0x12, 0x34, 0x56), the swatch colour in
        // the data.
        button.SetColor(0x563412);
        button.setEnabled(enabled);
        if (focus) {
            picker.window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&picker.window));
            button.setFocus();
            QVERIFY(button.hasFocus());
        } else {
            // Unfocused rows still need the focus taken off, so that no focus mark is drawn.
            button.clearFocus();
        }
        // After the focus: losing it lets a pressed button up.
        button.setDown(down);
        const QImage image = button.grab().toImage();
        // The grab matches the 60 × 22 geometry set in Picker, which the point coordinates assume.
        QCOMPARE(image.size(), QSize(60, 22));
        const QColor face = button.palette().color(QPalette::Button);
        for (int i = 0; i < points.size(); ++i) {
            // Invalid colours in the data stand for the face, which is read from the button's
            // palette at run time.
            const QColor expected = colours[i].isValid() ? colours[i] : face;
            QVERIFY2(image.pixelColor(points[i]).rgb() == expected.rgb(),
                     qPrintable(QString("(%1, %2) is %3, expected %4")
                                    .arg(points[i].x())
                                    .arg(points[i].y())
                                    .arg(image.pixelColor(points[i]).name(), expected.name())));
        }
    }
};

QTEST_MAIN(TestColorPicker)
#include "tst_colorpicker.moc"
