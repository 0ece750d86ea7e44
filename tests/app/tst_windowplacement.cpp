#include "FakeDesktop.h"
#include "FakePrompter.h"
#include "MainWindowSession.h"
#include "TestFiles.h"
#include "app/MainDlg.h"
#include "app/NameListBox.h"
#include "controls/CommandIds.h"
#include "display/ButtonDialog.h"
#include "settings/Profile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <climits>
#include <memory>

using orvtest::DataPath;
using orvtest::FakeDesktop;
using orvtest::FakePrompter;

namespace {

// A main window started in a folder of its own, with its own settings folder, and
// started again after it ended, as the next run of the program.
struct Runs : orvtest::Session {
    Runs() : Session("usergroups.dat") {}
    // The user's Exit, then the window goes as it does when the program ends.
    void Exit() {
        window->OnCommand(cmd::ButtonExit);
        Close();
    }
    void SelectFirstName() const {
        auto& list = *static_cast<CNameListBox*>(window->Control(cmd::NameList));
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Down);
    }
    // Right of the name list and below the group selector, where the card belongs.
    QPoint DefaultCardCorner() const {
        const QWidget* client = window->Display().parentWidget();
        const QWidget* list = window->Control(cmd::NameList);
        const QWidget* groups = window->Control(cmd::GroupSelector);
        return {list->mapTo(client, QPoint(list->width(), 0)).x() + 5,
                groups->mapTo(client, QPoint(0, groups->height())).y() + 2};
    }
};

// How a window must start from what the profile holds.
enum class Start { AsStored, Default, MovedOnto };

QRect Available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The window's rectangle the profile holds, of width and height when x is INT_MIN.
void Store(int x, int y, int width, int height) {
    CProfile profile;
    if (x != INT_MIN) {
        profile.WriteInt("x", x);
        profile.WriteInt("y", y);
    }
    profile.WriteInt("width", width);
    profile.WriteInt("height", height);
}

} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void cardKeepsItsDefaultPlaceWithoutASelection() {
        Runs runs;
        runs.Start();
        const QPoint corner = runs.DefaultCardCorner();
        QVERIFY(corner.x() > 5 && corner.y() > 2);
        runs.Exit();
        CProfile profile;
        QCOMPARE(QPoint(profile.ReadInt("displayx", INT_MIN), profile.ReadInt("displayy", INT_MIN)),
                 corner);

        CMainDlg& again = runs.Start();
        runs.SelectFirstName();
        QVERIFY(again.Display().isVisible());
        QCOMPARE(again.Display().pos(), runs.DefaultCardCorner());
    }

    void cardPlaceWrittenAtTheOriginIsNotUsed() {
        Runs runs;
        CProfile().WriteInt("displayx", 0);
        CProfile().WriteInt("displayy", 0);
        CMainDlg& window = runs.Start();
        runs.SelectFirstName();
        QCOMPARE(window.Display().pos(), runs.DefaultCardCorner());
    }

    // What the profile holds, relative to the screen's available area; how the window
    // must start.
    void storedGeometry_data() {
        QTest::addColumn<QRect>("stored"); // x = INT_MIN: no position stored
        QTest::addColumn<int>("start");
        const QRect area = Available();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QSize half = area.size() / 2;
        const QPoint inside = area.topLeft() + QPoint(area.width() / 8, area.height() / 8);
        QTest::newRow("valid") << QRect(inside, half) << int(Start::AsStored);
        QTest::newRow("huge size")
            << QRect(inside.x(), inside.y(), INT_MAX, INT_MAX) << int(Start::Default);
        QTest::newRow("negative position")
            << QRect(QPoint(-100000, -100000), half) << int(Start::Default);
        QTest::newRow("off screen to the right")
            << QRect(QPoint(area.right() + 5000, inside.y()), half) << int(Start::Default);
        QTest::newRow("off screen below")
            << QRect(QPoint(inside.x(), area.bottom() + 5000), half) << int(Start::Default);
        QTest::newRow("partly off to the right")
            << QRect(QPoint(area.right() - 40, inside.y()), half) << int(Start::MovedOnto);
        QTest::newRow("partly off above")
            << QRect(QPoint(inside.x(), area.top() - half.height() / 2), half)
            << int(Start::MovedOnto);
        QTest::newRow("larger than the screen")
            << QRect(inside, area.size() + QSize(300, 200)) << int(Start::MovedOnto);
        QTest::newRow("zero size") << QRect(inside, QSize(0, 0)) << int(Start::Default);
        QTest::newRow("covering the whole screen") << screen << int(Start::Default);
        QTest::newRow("no position") << QRect(INT_MIN, 0, 600, 500) << int(Start::Default);
    }
    void storedGeometry() {
        QFETCH(QRect, stored);
        QFETCH(int, start);
        Runs runs;
        Store(stored.x(), stored.y(), stored.width(), stored.height());
        CMainDlg& window = runs.Start();
        const QRect area = Available();
        const QRect shown = window.geometry();
        switch (Start(start)) {
        case Start::AsStored:
            QCOMPARE(shown, stored);
            break;
        case Start::Default:
            QCOMPARE(shown.size(), QSize(464, 423));
            QVERIFY(qAbs(window.frameGeometry().center().x() - area.center().x()) <= 4);
            QVERIFY(qAbs(window.frameGeometry().center().y() - area.center().y()) <= 4);
            break;
        case Start::MovedOnto:
            QVERIFY2(area.contains(shown), qPrintable(QString("%1,%2 %3x%4")
                                                          .arg(shown.x())
                                                          .arg(shown.y())
                                                          .arg(shown.width())
                                                          .arg(shown.height())));
            // Room above it for the frame's title bar.
            QVERIFY(shown.top() > area.top());
            QCOMPARE(shown.width(), std::min(stored.width(), area.width()));
            QVERIFY(shown.height() <= stored.height());
            QVERIFY(shown.height() >= std::min(stored.height(), area.height() / 2));
            break;
        }
        // What the window writes back starts it at the same place next time.
        runs.Exit();
        CMainDlg& again = runs.Start();
        QCOMPARE(again.geometry(), shown);
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
