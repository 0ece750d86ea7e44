/*
 * Drives QtPrompter's message boxes, save dialog and background work with real Qt widgets, and
 * checks the FakePrompter that other tests use in its place. Before each blocking call, a test
 * that opens a modal window schedules a timer callback. The callback runs inside the window's own
 * event loop, finds the window through QApplication::activeModalWidget, records what it showed and
 * presses a button so the call can return. The save and progress tests reschedule themselves until
 * the window is there, because it may not exist yet when the first timer fires.
 */
#include "FakePrompter.h"
#include "platform/QtPrompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

namespace {

// Presses a button of the message box that is about to open, and keeps what it showed.
struct BoxClicker {
    // The standard button to click; it must be one of those the box offers, since the pointer from
    // button(press) is used directly.
    QMessageBox::StandardButton press;
    QString text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;

    // Call this just before the blocking Message call. A zero-delay timer fires only once an event
    // loop runs, and here that loop is the box's own modal loop. The lambda captures this, so the
    // clicker must outlive that call.
    void Arm() {
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            text = box->text();
            caption = box->windowTitle();
            icon = box->icon();
            for (QAbstractButton* button : box->buttons())
                buttons << box->standardButton(button);
            box->button(press)->click();
        });
    }
};

} // namespace

class TestQtPrompter : public QObject {
    Q_OBJECT

private slots:
    void messageShowsBoxAndReturnsAnswer_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("buttonCount");
        QTest::newRow("ok") << int(platform::Buttons::Ok) << int(QMessageBox::Ok)
                            << int(platform::Answer::Ok) << 1;
        QTest::newRow("yes") << int(platform::Buttons::YesNo) << int(QMessageBox::Yes)
                             << int(platform::Answer::Yes) << 2;
        QTest::newRow("no") << int(platform::Buttons::YesNoCancel) << int(QMessageBox::No)
                            << int(platform::Answer::No) << 3;
        QTest::newRow("cancel") << int(platform::Buttons::OkCancel) << int(QMessageBox::Cancel)
                                << int(platform::Answer::Cancel) << 2;
    }
    void messageShowsBoxAndReturnsAnswer() {
        QFETCH(int, buttons);
        QFETCH(int, press);
        QFETCH(int, answer);
        QFETCH(int, buttonCount);
        platform::QtPrompter prompter;
        // Aggregate initialisation: the button to press, then empty text, caption, icon and button
        // list.
        BoxClicker clicker{QMessageBox::StandardButton(press), {}, {}, {}, {}};
        clicker.Arm();
        const auto got = prompter.Message(
            {"Line one\nLine two", "Caption", platform::Icon::Stop, platform::Buttons(buttons)});
        QCOMPARE(int(got), answer);
        QCOMPARE(clicker.text, QStringLiteral("Line one\nLine two"));
        QCOMPARE(clicker.caption, QStringLiteral("Caption"));
        // The prompter's Stop icon is expected to show as QMessageBox::Critical.
        QCOMPARE(clicker.icon, QMessageBox::Critical);
        // The count tells the button sets apart: YesNoCancel gives three buttons, YesNo and
        // OkCancel two, and Ok one.
        QCOMPARE(clicker.buttons.size(), buttonCount);
    }

    // A list of hundreds of lines scrolls inside the box: the box stays on the
    // screen, its whole text is there to read, and its button can be pressed.
    void longTextScrollsInsideTheBox() {
        platform::QtPrompter prompter;
        QString text =
            QStringLiteral("The mail was sent to 0 of 300 recipients. It was not sent to:\n");
        for (int i = 0; i < 300; ++i)
            text +=
                QStringLiteral("\nPerson %1 <p%1@unknown.test>\n    the server replied: 550 5.1.1 "
                               "no such user here\n")
                    .arg(i);
        // This stays -1 if the box is never found, which fails the height check below.
        int boxHeight = -1;
        int screenHeight = 0;
        QString shown;
        bool buttonInside = false;
        QTimer poll;
        // Polls every 20 ms because the box is laid out and shown only after Message has started;
        // sizes read before it is visible would not be final.
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll.stop();
            boxHeight = box->frameGeometry().height();
            screenHeight = box->screen()->availableGeometry().height();
            // The whole text is expected in a QLabel held by a QScrollArea named
            // "orv_msgbox_scroll".
            if (auto* scroll = box->findChild<QScrollArea*>(QStringLiteral("orv_msgbox_scroll")))
                if (auto* label = qobject_cast<QLabel*>(scroll->widget()))
                    shown = label->text();
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            // The Ok button has to lie inside the box's rectangle rather than be pushed off by the
            // long text.
            buttonInside = ok && box->rect().contains(ok->geometry());
            ok->click();
        });
        poll.start();
        // Message blocks in the box's modal loop, and the poll timer keeps firing there until it
        // clicks Ok.
        QCOMPARE(
            prompter.Message({text, "Orvanta", platform::Icon::Warning, platform::Buttons::Ok}),
            platform::Answer::Ok);
        QCOMPARE(shown, text);
        QVERIFY2(boxHeight > 0 && boxHeight <= screenHeight,
                 qPrintable(QStringLiteral("%1 of %2").arg(boxHeight).arg(screenHeight)));
        QVERIFY(buttonInside);
    }

    void fakeRecordsAndAnswersFromItsQueue() {
        orvtest::FakePrompter fake;
        // The fake hands out queued answers, first in, first out.
        fake.answers.push_back(platform::Answer::Yes);
        QCOMPARE(fake.Message(
                     {"Delete?", "Orvanta", platform::Icon::Question, platform::Buttons::YesNo}),
                 platform::Answer::Yes);
        // Without a queued answer a question gets its cautious answer.
        QCOMPARE(
            fake.Message({"Again?", "Orvanta", platform::Icon::Question, platform::Buttons::YesNo}),
            platform::Answer::No);
        // Texts lists every message shown, in call order, whether its answer came from the queue
        // or not.
        QCOMPARE(fake.Texts(), (QStringList{"Delete?", "Again?"}));
        // With no queued file name, a file request returns nullopt, as a cancelled dialog would.
        QCOMPARE(fake.OpenFileName({"Open", {}, {}, {}, {}}), std::nullopt);
        fake.fileNames.push_back(QStringLiteral("/tmp/x.csv"));
        QCOMPARE(fake.SaveFileName({"Save", {}, {}, {}, {}}), std::optional<QString>("/tmp/x.csv"));
        // Both file requests are recorded, including the one that got nothing.
        QCOMPARE(fake.fileRequests.size(), std::size_t(2));
    }

    void saveDialogAddsTheDefaultSuffix_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("no suffix typed") << "book"
                                         << "book.dat";
        QTest::newRow("suffix typed") << "book.dat"
                                      << "book.dat";
        QTest::newRow("another suffix kept") << "book.bak"
                                             << "book.bak";
    }
    void saveDialogAddsTheDefaultSuffix() {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        platform::QtPrompter prompter;
        // Up to 200 retries, 10 ms apart (about two seconds), while the dialog is not yet up.
        int tries = 200;
        // answer is a std::function so the lambda can name itself and reschedule; SaveFileName
        // blocks until the dialog closes, so answer's captures stay valid.
        std::function<void()> answer = [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                if (--tries > 0)
                    QTimer::singleShot(10, answer);
                return;
            }
            QCOMPARE(dialog->windowTitle(), QString("Save As"));
            // The name is typed without a folder, so the dialog resolves it against dir.path(),
            // the start folder passed below.
            dialog->selectFile(typed);
            static_cast<QDialog*>(dialog)->accept(); // the file dialog's own accept
        };
        QTimer::singleShot(0, answer);
        const std::optional<QString> name = prompter.SaveFileName(
            {"Save As", dir.path(), "data.dat", {"Orvanta data (*.dat)"}, "dat"});
        QCOMPARE(name, std::optional<QString>(dir.filePath(chosen)));
    }

    // Work runs on a worker thread. Work that ends soon shows nothing; longer work shows
    // its caption, text and how far it got, and Cancel stops it and says so.
    void workRunsBesideTheWindow() {
        platform::QtPrompter prompter;
        // The id of the thread running the test, which also runs the window's event loop.
        const std::thread::id window = std::this_thread::get_id();
        std::thread::id ran;
        QVERIFY(prompter.RunWork("Import", "Reading...", [&](platform::WorkProgress& progress) {
            ran = std::this_thread::get_id();
            progress.GoOn(1, 2);
        }));
        // The work ran, and on a thread other than the window's.
        QVERIFY(ran != std::thread::id() && ran != window);
        QVERIFY(QApplication::activeModalWidget() == nullptr);

        QString caption, text;
        int value = -1;
        std::atomic<bool> stoppedByCancel{false};
        QTimer::singleShot(0, [&] {
            // The poll is held in a shared_ptr, so every copy handed to singleShot keeps the
            // function alive after this outer lambda returns. Its [&] captures point at locals
            // that live until RunWork returns.
            auto poll = std::make_shared<std::function<void()>>();
            *poll = [&, poll] {
                auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
                // Waits for the dialog and for its value to reach 250, since the dialog can be up
                // before the first progress report.
                if (dialog == nullptr || dialog->value() < 250) {
                    QTimer::singleShot(20, *poll);
                    return;
                }
                caption = dialog->windowTitle();
                text = dialog->labelText();
                value = dialog->value();
                QPushButton* cancel = dialog->findChild<QPushButton*>();
                QVERIFY(cancel != nullptr);
                QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
                // After Cancel, the next GoOn call returns false, which ends the loop in the work
                // below.
                cancel->click();
            };
            (*poll)();
        });
        const bool done = prompter.RunWork(
            "Import vCard", "Reading big.vcf...", [&](platform::WorkProgress& progress) {
                // GoOn(1, 4) reports one step of four, which the dialog is expected to show as
                // value 250. It keeps returning true until Cancel is pressed.
                while (progress.GoOn(1, 4))
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                stoppedByCancel = true;
            });
        // A cancelled RunWork returns false.
        QVERIFY(!done);
        QVERIFY(stoppedByCancel);
        QCOMPARE(caption, QStringLiteral("Import vCard"));
        QCOMPARE(text, QStringLiteral("Reading big.vcf..."));
        QCOMPARE(value, 250);
        // The progress dialog may close only after RunWork returns, so QTRY_VERIFY retries until
        // it is gone.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void fatalErrorShowsStopBoxThenExits() {
        orvtest::FakePrompter fake;
        // The fake records the exit code and throws FatalExit instead of leaving, so the exit can
        // be checked here.
        QVERIFY_THROWS_EXCEPTION(orvtest::FatalExit,
                                 platform::FailFatal(fake, "Broken", "Fatal Error"));
        // FailFatal exits with -1 after exactly one box, with the Stop icon and only an Ok button.
        QCOMPARE(fake.exitCode, std::optional<int>(-1));
        QCOMPARE(fake.messages.size(), std::size_t(1));
        QCOMPARE(fake.messages[0].icon, platform::Icon::Stop);
        QCOMPARE(fake.messages[0].buttons, platform::Buttons::Ok);
    }
};

// QTEST_MAIN creates a QApplication, which the widgets these tests open need.
QTEST_MAIN(TestQtPrompter)
#include "tst_qtprompter.moc"
