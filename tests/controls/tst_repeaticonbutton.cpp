/*
 * Tests CRepeatIconButton, an icon button that calls a step handler on press and again while held,
 * then a release handler when let go. The waits between steps shrink as RepeatDelay gives them.
 * NavWindow logs each step and release in one ordered list and keeps the NextWait value read
 * during each step, so tests can check order, count and timing. Other tests check that disabling
 * stops the steps, that SetIcon refuses an empty pixmap, and that the icon is centred and looks
 * different when disabled.
 */
#include "controls/Artwork.h"
#include "controls/RepeatIconButton.h"
#include "controls/RepeatSchedule.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <vector>

namespace {

// A shown navigation button that records every step (with the wait that preceded it)
// and every release, in order.
struct NavWindow {
    QWidget window;
    CRepeatIconButton* button = nullptr;
    std::vector<QString> events;
    std::vector<int> waits;

    // With repeat false the handler is still installed, but withoutRepeatOnlyReleases shows a
    // press then gives no step at all.
    explicit NavWindow(bool repeat = true) {
        window.resize(200, 80);
        button = new CRepeatIconButton(&window);
        button->SetControlId(1041);
        button->setGeometry(10, 10, 51, 18);
        button->SetIcon(artwork::NavigationIcon(154), 16, 16);
        button->SetRepeat(
            [this](int id, int value) {
                // value is the second argument given to SetRepeat, 0 here, and arrives with every
                // step.
                events.push_back(QStringLiteral("step %1 %2").arg(id).arg(value));
                waits.push_back(button->NextWait());
            },
            0, repeat);
        button->SetReleaseHandler([this] { events.push_back(QStringLiteral("release")); });
        window.show();
    }
    bool Exposed() { return QTest::qWaitForWindowExposed(&window); }
    int Steps() const { return int(waits.size()); }
};

} // namespace

class TestRepeatIconButton : public QObject {
    Q_OBJECT

private slots:
    // The wait drops by 25 ms every ten steps and stops at 25: steps 0 to 9 wait 100, 10 to 19
    // wait 75, 20 to 29 wait 50, and 30 onward wait 25.
    void waitsQuicken_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("wait");
        QTest::newRow("first") << 0 << 100;
        QTest::newRow("10th") << 9 << 100;
        QTest::newRow("11th") << 10 << 75;
        QTest::newRow("20th") << 19 << 75;
        QTest::newRow("21st") << 20 << 50;
        QTest::newRow("30th") << 29 << 50;
        QTest::newRow("31st") << 30 << 25;
        QTest::newRow("much later") << 1000 << 25;
    }
    void waitsQuicken() {
        QFETCH(int, step);
        QFETCH(int, wait);
        QCOMPARE(controls::RepeatDelay(step), wait);
    }

    void quickClickStepsOnceThenReleases() {
        NavWindow w;
        QVERIFY(w.Exposed());
        QSignalSpy clicks(w.button, &QAbstractButton::clicked);
        QTest::mouseClick(w.button, Qt::LeftButton);
        // The step comes on press and the release after it; a quick click gives one of each.
        QCOMPARE(w.events, (std::vector<QString>{"step 1041 0", "release"}));
        QVERIFY(!w.button->IsRepeating());
        // 250 ms is longer than the first 100 ms wait, so a second step would show up if repeating
        // had kept running.
        QTest::qWait(250);
        QCOMPARE(w.Steps(), 1);
        QCOMPARE(clicks.size(), 1);
    }

    void holdingStepsFasterAndFaster() {
        NavWindow w;
        // Replaces the handler so steps carry value 1; capturing w by reference holds because w
        // outlives the button.
        w.button->SetRepeat(
            [&w](int id, int value) {
                w.events.push_back(QStringLiteral("step %1 %2").arg(id).arg(value));
                w.waits.push_back(w.button->NextWait());
            },
            1, true);
        QVERIFY(w.Exposed());
        bool otherTimerRan = false;
        QTest::mousePress(w.button, Qt::LeftButton);
        QVERIFY(w.button->isDown());
        QVERIFY(w.button->IsRepeating());
        QCOMPARE(w.button->NextWait(), 100);
        // A 20 ms timer started while the button is held must still fire, so holding must not
        // block the event loop.
        QTimer::singleShot(20, [&] { otherTimerRan = true; });
        // Thirty-four steps reach the 25 ms band, taking about 10×100 + 10×75 + 10×50 + 4×25 =
        // 2350 ms, well inside the 30 s limit.
        QTRY_VERIFY_WITH_TIMEOUT(w.Steps() >= 34, 30000);
        QTest::mouseRelease(w.button, Qt::LeftButton);
        QVERIFY2(otherTimerRan, "the event loop kept running while the button was held");

        const int steps = w.Steps();
        // The NextWait value read during step i must equal RepeatDelay(i) for each step taken.
        for (int i = 0; i < steps; ++i)
            QCOMPARE(w.waits[std::size_t(i)], controls::RepeatDelay(i));
        QCOMPARE(w.events.back(), QStringLiteral("release"));
        QCOMPARE(std::count(w.events.begin(), w.events.end(), QStringLiteral("release")), 1);
        QCOMPARE(w.events.front(), QStringLiteral("step 1041 1"));
        // No step may arrive after the release.
        QTest::qWait(200);
        QCOMPARE(w.Steps(), steps);
    }

    void spaceBarStepsOnce() {
        NavWindow w;
        QVERIFY(w.Exposed());
        w.button->setFocus();
        QTest::keyClick(w.button, Qt::Key_Space);
        QCOMPARE(w.events, (std::vector<QString>{"step 1041 0", "release"}));
    }

    void withoutRepeatOnlyReleases() {
        NavWindow w(false);
        QVERIFY(w.Exposed());
        QTest::mousePress(w.button, Qt::LeftButton);
        QVERIFY(!w.button->IsRepeating());
        QTest::qWait(250);
        QTest::mouseRelease(w.button, Qt::LeftButton);
        QCOMPARE(w.events, std::vector<QString>{"release"});
    }

    void disablingWhileHeldStopsTheSteps() {
        NavWindow w;
        QVERIFY(w.Exposed());
        QTest::mousePress(w.button, Qt::LeftButton);
        QTRY_VERIFY(w.Steps() >= 2);
        // Disabling while still held must end repeating at once, and no more steps come during the
        // next 250 ms.
        w.button->setEnabled(false);
        const int steps = w.Steps();
        QVERIFY(!w.button->IsRepeating());
        QTest::qWait(250);
        QCOMPARE(w.Steps(), steps);
    }

    void disabledButtonDoesNothing() {
        NavWindow w;
        w.button->setEnabled(false);
        QVERIFY(w.Exposed());
        QTest::mouseClick(w.button, Qt::LeftButton);
        QTest::qWait(150);
        QVERIFY(w.events.empty());
    }

    void iconIsCentredAndGreyedWhenDisabled() {
        QWidget window;
        auto* button = new CRepeatIconButton(&window);
        QPixmap red(16, 16);
        red.fill(Qt::red);
        QVERIFY(button->SetIcon(red, 16, 16));
        QVERIFY(!button->SetIcon(QPixmap(), 16, 16));
        button->setGeometry(0, 0, 60, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QImage shot = button->grab().toImage();
        QRect icon;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, y) == QColor(Qt::red))
                    icon |= QRect(x, y, 1, 1);
        // The icon is the union of all pure red pixels. A 16 by 16 icon centred in a 60 by 30
        // button starts at x = (60 − 16) / 2 = 22 and y = (30 − 16) / 2 = 7.
        QCOMPARE(icon, QRect(22, 7, 16, 16));

        button->setEnabled(false);
        shot = button->grab().toImage();
        // Once disabled, the pixel at the button's centre, inside the icon, must no longer be pure
        // red.
        QVERIFY(shot.pixelColor(30, 15) != QColor(Qt::red));
    }

    void scalesTheIconToTheAskedSize() {
        CRepeatIconButton button;
        // Only a lower bound is checked: the size hint must leave room for the 16 by 16 icon.
        QVERIFY(button.SetIcon(artwork::AboutPicture(), 16, 16));
        QVERIFY(button.sizeHint().width() >= 16);
        QVERIFY(button.sizeHint().height() >= 16);
    }
};

QTEST_MAIN(TestRepeatIconButton)
#include "tst_repeaticonbutton.moc"
