/*
 * Checks a bitmap tool button by grabbing it as an image and finding where its flat-coloured
 * bitmaps and its caption ink land. Each test builds a window, waits until it is exposed with the
 * pointer moved off the button, and then drives hover, focus, enabling, presses and keys through
 * QTest. `Where` finds the bitmaps by exact colour match, while `Caption` finds anti-aliased text
 * against the face colour through `InkArea`. Signal spies on `clicked` count the clicks each
 * gesture sends. The layout and clipping tests build their own windows so they can set other sizes
 * and bitmap sizes.
 */
#include "InkPixels.h"
#include "PointerEvents.h"
#include "controls/BitmapPushButton.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// kFace is the button face the captions are measured against and the colour expected at the
// button's corners. The three bitmap colours differ from each other and from the face so that each
// bitmap is found by exact match. White, green and grey are the caption colours at rest, on hover
// and when disabled.
const QColor kFace(0, 124, 254);
const QColor kNormal(255, 0, 0);
const QColor kHighlight(255, 255, 0);
const QColor kDisabled(255, 0, 255);
const QColor kWhite(255, 255, 255);
const QColor kGreen(0, 255, 0);
const QColor kGrey(160, 160, 160);

// Defaults to 16 pixels, so `Where` on a drawn bitmap at full size gives a 16 × 16 rectangle.
QPixmap Solid(const QColor& colour, int edge = 16) {
    QPixmap pixmap(edge, edge);
    pixmap.fill(colour);
    return pixmap;
}

// The smallest rectangle holding every pixel of `colour`; null when there is none.
// For the flat bitmaps; the caption's glyphs are anti-aliased.
QRect Where(const QImage& image, const QColor& colour) {
    // Starts null, and each matching pixel is united in with QRect's |=. A null rectangle united
    // with another gives the other, so the result grows to the bounding box and stays null when
    // nothing matched.
    QRect found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                found |= QRect(x, y, 1, 1);
    return found;
}

// Where the caption shows `colour` over the button's face, whatever the font.
QRect Caption(const QImage& image, const QColor& colour) {
    return orvtest::InkArea(image, kFace, colour);
}

// A shown window with one tool button of 52 × 52 pixels, bitmaps in flat colours, and
// an edit box that holds the focus as the quick search box does.
struct ButtonWindow {
    // Owns the edit and the button as children, so both are deleted with it.
    QWidget window;
    CBitmapPushButton* button = nullptr;
    QLineEdit* edit = nullptr;

    ButtonWindow() {
        window.resize(200, 120);
        edit = new QLineEdit(&window);
        edit->setGeometry(100, 80, 90, 24);
        // The focus goes to the edit before the button exists, so each test starts with the button
        // unfocused. `clicks` relies on this to check that a click leaves the focus where it was.
        edit->setFocus();
        button = new CBitmapPushButton(QStringLiteral("&Add"), &window);
        button->setGeometry(20, 20, 52, 52);
        button->LoadBitmaps(Solid(kNormal), Solid(kHighlight), Solid(kDisabled));
        // Layout 2 puts the bitmap on top, 2 pixels from the top edge, as `layouts` checks.
        button->SetLayout(2);
        window.show();
    }
    // False when the window is not exposed in time. Otherwise a pointer leave is sent so that a
    // pointer resting over the window cannot start the test in the hover look, and the result is
    // true only if the button then reports that it is not hovered.
    bool Exposed() {
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        MoveAway();
        return !button->IsHovered();
    }
    QImage Shot() const { return button->grab().toImage(); }
    // The colour of the middle of the bitmap.
    QColor BitmapColour() const {
        const QImage shot = Shot();
        // x = 52 / 2 = 26 falls inside the horizontally centred bitmap, and y = 10 is the middle
        // row of a 16-pixel bitmap that starts at row 2.
        return shot.pixelColor(shot.width() / 2, 2 + 8);
    }
    void MoveOver() { PointerEnters(button, button->rect().center()); }
    void MoveAway() { PointerLeaves(button); }
};

} // namespace

class TestBitmapPushButton : public QObject {
    Q_OBJECT

private slots:
    void normalLook() {
        ButtonWindow w;
        QVERIFY(w.Exposed());
        const QImage shot = w.Shot();
        // Opposite corners of the 52 × 52 shot show only the face at rest.
        QCOMPARE(shot.pixelColor(0, 0), kFace);
        QCOMPARE(shot.pixelColor(51, 51), kFace);
        QCOMPARE(w.BitmapColour(), kNormal);
        QCOMPARE(w.button->CurrentLook(), CBitmapPushButton::Look::Normal);
        // At rest the caption is drawn white, and no green ink appears until the pointer is over
        // the button.
        QVERIFY(!Caption(shot, kWhite).isNull());
        QVERIFY(Caption(shot, kGreen).isNull());
    }

    void hoverShowsHighlightAndGreenCaption() {
        ButtonWindow w;
        QVERIFY(w.Exposed());
        // Sends the pointer in at the button's centre.
        w.MoveOver();
        QVERIFY(w.button->IsHovered());
        QCOMPARE(w.button->CurrentLook(), CBitmapPushButton::Look::Highlight);
        QCOMPARE(w.BitmapColour(), kHighlight);
        const QRect caption = Caption(w.Shot(), kGreen);
        QVERIFY(!caption.isNull());
        // The bitmap covers rows 2 to 17, so caption ink must start below row 18.
        QVERIFY2(caption.top() > 2 + 16, "the caption sits below the bitmap");

        // Leaving undoes both parts of the hover look, the bitmap and the caption colour.
        w.MoveAway();
        QVERIFY(!w.button->IsHovered());
        QCOMPARE(w.BitmapColour(), kNormal);
        QVERIFY(Caption(w.Shot(), kGreen).isNull());
    }

    void focusUsesTheHighlightBitmapOnly() {
        ButtonWindow w;
        QVERIFY(w.Exposed());
        // The window must be active for setFocus to take effect, and QTRY_VERIFY processes events
        // until it does.
        w.window.activateWindow();
        w.button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(w.button->hasFocus());
        // The focus switches the bitmap but, unlike hover, leaves the caption white.
        QCOMPARE(w.BitmapColour(), kHighlight);
        QCOMPARE(w.button->CaptionColour(), kWhite);
    }

    void missingHighlightFallsBackToNormal() {
        ButtonWindow w;
        // Loaded before exposure with empty highlight and disabled pixmaps, which LoadBitmaps
        // accepts. Both the hover look and the disabled look then draw the normal bitmap.
        QVERIFY(w.button->LoadBitmaps(Solid(kNormal), QPixmap(), QPixmap()));
        QVERIFY(w.Exposed());
        w.MoveOver();
        QVERIFY(w.button->IsHovered());
        QCOMPARE(w.BitmapColour(), kNormal);
        w.button->setEnabled(false);
        QCOMPARE(w.BitmapColour(), kNormal);
        // An empty normal pixmap makes LoadBitmaps return false.
        QVERIFY(!w.button->LoadBitmaps(QPixmap(), Solid(kHighlight), QPixmap()));
    }

    void disabledLooksGreyAndSendsNoClick() {
        ButtonWindow w;
        QVERIFY(w.Exposed());
        // The spy is attached before disabling, so a click sent by any of the later gestures would
        // be counted.
        QSignalSpy clicks(w.button, &QAbstractButton::clicked);
        w.button->setEnabled(false);
        QCOMPARE(w.BitmapColour(), kDisabled);
        QVERIFY(!Caption(w.Shot(), kGrey).isNull());
        QVERIFY(Caption(w.Shot(), kWhite).isNull());
        // A hover, a mouse click and the Alt+A mnemonic are all tried on the disabled button. The
        // 200 ms wait lets queued events run before the count is read.
        w.MoveOver();
        QTest::mouseClick(w.button, Qt::LeftButton);
        QTest::keyClick(&w.window, Qt::Key_A, Qt::AltModifier);
        QTest::qWait(200);
        QCOMPARE(clicks.size(), 0);
        // The caption stays grey even with the pointer over the button.
        QCOMPARE(w.button->CaptionColour(), kGrey);
    }

    void pressShiftsTheContentByOnePixel() {
        ButtonWindow w;
        QVERIFY(w.Exposed());
        // The normal bitmap at rest is 16 × 16 with its top at row 2, the place the later checks
        // compare against.
        const QRect resting = Where(w.Shot(), kNormal);
        QCOMPARE(resting.size(), QSize(16, 16));
        QCOMPARE(resting.top(), 2);
        // While held, the bitmap moves down and right by one pixel, to (x + 1, 3).
        QTest::mousePress(w.button, Qt::LeftButton);
        const QImage pressed = w.Shot();
        QCOMPARE(Where(pressed, kNormal), resting.translated(1, 1));
        QVERIFY2(Caption(pressed, kGreen).isNull(), "no hover look while held");
        QTest::mouseRelease(w.button, Qt::LeftButton);
        // After the release the highlight bitmap, not the normal one, is drawn back at the
        // unshifted place.
        QCOMPARE(Where(w.Shot(), kHighlight), resting);
    }

    // Maps each gesture to the number of clicked signals expected. A press that leaves the button
    // and comes back before the release still counts as a click.
    void clicks_data() {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<int>("expected");
        QTest::newRow("click") << "click" << 1;
        QTest::newRow("double click") << "double" << 2;
        QTest::newRow("drag away before release") << "drag away" << 0;
        QTest::newRow("drag away and back") << "drag back" << 1;
        QTest::newRow("right button") << "right" << 0;
    }
    void clicks() {
        QFETCH(QString, gesture);
        QFETCH(int, expected);
        ButtonWindow w;
        QVERIFY(w.Exposed());
        QSignalSpy clicks(w.button, &QAbstractButton::clicked);
        const QPoint centre = w.button->rect().center();
        // 100 pixels right of the centre is well outside the 52-pixel button.
        const QPoint away(centre.x() + 100, centre.y());
        if (gesture == QLatin1String("click")) {
            QTest::mouseClick(w.button, Qt::LeftButton, {}, centre);
        } else if (gesture == QLatin1String("double")) {
            // Press, release, second press reported as a double click, release.
            QTest::mouseClick(w.button, Qt::LeftButton, {}, centre);
            QTest::mouseDClick(w.button, Qt::LeftButton, {}, centre);
            QTest::mouseRelease(w.button, Qt::LeftButton, {}, centre);
        } else if (gesture == QLatin1String("right")) {
            QTest::mouseClick(w.button, Qt::RightButton, {}, centre);
        } else {
            QTest::mousePress(w.button, Qt::LeftButton, {}, centre);
            QTest::mouseMove(w.button, away);
            // Moving off the button while the button is held lets it up.
            QVERIFY(!w.button->isDown());
            if (gesture == QLatin1String("drag back"))
                QTest::mouseMove(w.button, centre);
            QTest::mouseRelease(w.button, Qt::LeftButton, {},
                                gesture == QLatin1String("drag back") ? centre : away);
        }
        QCOMPARE(clicks.size(), expected);
        // The edit keeps the focus it was given in ButtonWindow.
        QVERIFY2(!w.button->hasFocus(), "a click does not take the focus");
    }

    void mnemonicClicks() {
        ButtonWindow w;
        QVERIFY(w.Exposed());
        w.window.activateWindow();
        // The Alt shortcut is only delivered to the active window, and QTRY_COMPARE keeps
        // processing events until the click arrives or the wait ends.
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QSignalSpy clicks(w.button, &QAbstractButton::clicked);
        QTest::keyClick(&w.window, Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(clicks.size(), 1);
        // The ampersand is shown as an underline, not as a character.
        QCOMPARE(w.button->text(), QStringLiteral("&Add"));
    }

    void defaultButtonTakesReturn() {
        ButtonWindow w;
        // A second button in the same window, owned by it, shows that only the button made default
        // answers Return.
        auto* other = new CBitmapPushButton(QStringLiteral("E&xit"), &w.window);
        other->setGeometry(100, 20, 52, 52);
        other->show();
        w.button->MakeDefault();
        QVERIFY(w.button->IsDefault());
        QVERIFY(!other->IsDefault());
        QVERIFY(w.Exposed());
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QSignalSpy clicks(w.button, &QAbstractButton::clicked);
        QSignalSpy otherClicks(other, &QAbstractButton::clicked);
        // Return is sent to the window, where the edit has the focus, and reaches the default
        // button.
        QTest::keyClick(&w.window, Qt::Key_Return);
        QTRY_COMPARE(clicks.size(), 1);
        QCOMPARE(otherClicks.size(), 0);
    }

    void layouts_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("caption left, bitmap right") << 0;
        QTest::newRow("bitmap left, caption right") << 1;
        QTest::newRow("bitmap top") << 2;
        QTest::newRow("caption top, bitmap below") << 3;
    }
    void layouts() {
        QFETCH(int, mode);
        QWidget window;
        window.resize(200, 100);
        auto* button = new CBitmapPushButton(QStringLiteral("Email"), &window);
        button->LoadBitmaps(Solid(kNormal, 12), QPixmap(), QPixmap());
        button->SetLayout(mode);
        QCOMPARE(button->LayoutMode(), mode);
        // Side-by-side modes get their size hint plus 10 pixels each way, which gives a 5-pixel
        // inset on each side. Stacked modes get a fixed 60 × 60.
        button->resize(mode < 2 ? button->sizeHint() + QSize(10, 10) : QSize(60, 60));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Clears any hover look so that the caption is white and the bitmap is the normal one.
        PointerLeaves(button);
        const QImage shot = button->grab().toImage();
        const QRect bitmap = Where(shot, kNormal);
        const QRect caption = Caption(shot, kWhite);
        QCOMPARE(bitmap.size(), QSize(12, 12));
        QVERIFY(!caption.isNull());
        switch (mode) {
        case 0:
            QVERIFY(caption.right() < bitmap.left());
            // The caption starts within the 5-pixel inset plus 3 pixels, so before column 8.
            QCOMPARE(caption.left() < 5 + 3, true);
            QVERIFY(qAbs(bitmap.center().y() - shot.height() / 2) <= 1);
            break;
        case 1:
            // The bitmap starts exactly at the 5-pixel left inset.
            QCOMPARE(bitmap.left(), 5);
            QVERIFY(bitmap.right() < caption.left());
            QVERIFY(qAbs(bitmap.center().y() - shot.height() / 2) <= 1);
            break;
        case 2:
            // As in ButtonWindow, a top bitmap sits 2 pixels from the top.
            QCOMPARE(bitmap.top(), 2);
            QVERIFY(qAbs(bitmap.center().x() - shot.width() / 2) <= 1);
            QVERIFY(bitmap.bottom() < caption.top());
            break;
        case 3:
            QVERIFY(caption.bottom() < bitmap.top());
            QVERIFY(qAbs(bitmap.center().x() - shot.width() / 2) <= 1);
            break;
        }
    }

    void largeBitmapIsCutToItsPlace() {
        QWidget window;
        auto* button = new CBitmapPushButton(QStringLiteral("Add"), &window);
        // An 80-pixel bitmap in a 40 × 40 button, with the default layout.
        button->LoadBitmaps(Solid(kNormal, 80), QPixmap(), QPixmap());
        button->setGeometry(0, 0, 40, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage shot = button->grab().toImage();
        QCOMPARE(shot.pixelColor(0, 0), kFace);
        // The bitmap is cut to an area inset 5 pixels left and right and 2 pixels top and bottom:
        // 40 − 5 − 5 = 30 wide and 40 − 2 − 2 = 36 high. The corner still shows the face.
        QCOMPARE(Where(shot, kNormal), QRect(5, 2, 30, 36));
    }
};

QTEST_MAIN(TestBitmapPushButton)
#include "tst_bitmappushbutton.moc"
