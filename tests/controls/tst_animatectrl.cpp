/*
 * Tests the card animation widget through its public playback state: Play runs the frames once,
 * from 0 to the last, and emits Finished once. A second Play restarts at frame 0, and Stop halts
 * at frame 0. Waits use the QTRY macros, and checks that nothing moves wait a few frame intervals.
 * The last two tests check the artwork frames and the widget's painting against its parent's
 * background.
 */
#include "controls/AnimateCtrl.h"
#include "controls/Artwork.h"

#include <QSignalSpy>
#include <QTest>

class TestAnimateCtrl : public QObject {
    Q_OBJECT

private slots:
    void playsOnceAndStops() {
        CAnimateCtrl animation;
        animation.show();
        QVERIFY(QTest::qWaitForWindowExposed(&animation));
        QSignalSpy finished(&animation, &CAnimateCtrl::Finished);
        QVERIFY(!animation.IsPlaying());
        QVERIFY(animation.FrameCount() >= 10);

        animation.Play();
        QVERIFY(animation.IsPlaying());
        QCOMPARE(animation.CurrentFrame(), 0);
        QTRY_VERIFY(animation.CurrentFrame() > 0);
        // Finished may take up to ten seconds to arrive.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QVERIFY(!animation.IsPlaying());
        QCOMPARE(animation.CurrentFrame(), animation.FrameCount() - 1);

        // It never loops.
        QTest::qWait(animation.FrameInterval() * 4);
        QCOMPARE(animation.CurrentFrame(), animation.FrameCount() - 1);
        QCOMPARE(finished.size(), 1);
    }

    void playAgainStartsOver() {
        CAnimateCtrl animation;
        animation.show();
        QVERIFY(QTest::qWaitForWindowExposed(&animation));
        QSignalSpy finished(&animation, &CAnimateCtrl::Finished);
        animation.Play();
        QTRY_VERIFY(animation.CurrentFrame() >= 3);
        animation.Play();
        // Play during playback resets to frame 0 at once, without waiting for a timer tick.
        QCOMPARE(animation.CurrentFrame(), 0);
        QVERIFY(animation.IsPlaying());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    }

    // The widget is never shown here, yet its frames still advance.
    void stopRests() {
        CAnimateCtrl animation;
        animation.Play();
        QTRY_VERIFY(animation.CurrentFrame() >= 2);
        animation.Stop();
        QVERIFY(!animation.IsPlaying());
        QCOMPARE(animation.CurrentFrame(), 0);
        QTest::qWait(animation.FrameInterval() * 3);
        QCOMPARE(animation.CurrentFrame(), 0);
    }

    void framesMoveOnATransparentGround() {
        const QImage first = artwork::AnimationFrame(0);
        QCOMPARE(first.size(), QSize(artwork::kAnimationWidth, artwork::kAnimationHeight));
        QCOMPARE(first.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(first.pixelColor(first.width() - 1, first.height() - 1).alpha(), 0);
        int changes = 0;
        for (int i = 1; i < artwork::kAnimationFrames; ++i)
            changes += artwork::AnimationFrame(i) != artwork::AnimationFrame(i - 1) ? 1 : 0;
        QCOMPARE(changes, artwork::kAnimationFrames - 1);
        // The card's back shows half way through the turn.
        const QImage middle = artwork::AnimationFrame(artwork::kAnimationFrames / 2);
        const QPoint centre(first.width() / 2, 23);
        QVERIFY(first.pixelColor(centre) != middle.pixelColor(centre));
        // The index one past the last frame yields either a null image or one that is clear at the
        // sampled point.
        QVERIFY(artwork::AnimationFrame(artwork::kAnimationFrames).isNull() ||
                artwork::AnimationFrame(artwork::kAnimationFrames).pixelColor(centre).alpha() == 0);
    }

    void paintsABorderAndLetsTheParentShow() {
        QWidget parent;
        parent.setAutoFillBackground(true);
        QPalette blue = parent.palette();
        blue.setColor(QPalette::Window, QColor(0, 124, 254));
        parent.setPalette(blue);
        parent.resize(100, 80);
        auto* animation = new CAnimateCtrl(&parent);
        animation->setGeometry(10, 10, 57, 52);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        const QImage shot = parent.grab().toImage();
        // With geometry (10, 10, 57, 52), the widget spans x 10..66 and y 10..61. Both corners
        // show the border colour, while (12, 12) inside shows the parent's blue, so the widget
        // does not fill its own background.
        QCOMPARE(shot.pixelColor(10, 10), QColor(0, 68, 119));
        QCOMPARE(shot.pixelColor(66, 61), QColor(0, 68, 119));
        QCOMPARE(shot.pixelColor(12, 12), QColor(0, 124, 254));
    }
};

QTEST_MAIN(TestAnimateCtrl)
#include "tst_animatectrl.moc"
