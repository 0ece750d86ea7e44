#include "QuietListener.h"
#include "ScriptedServer.h"
#include "SmtpSink.h"
#include "ThreadPrompter.h"
#include "controls/ControlId.h"
#include "mail/ComposeTexts.h"
#include "mail/SendingDlg.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

CSendRequest Request(std::uint16_t port) {
    CSendRequest request;
    request.server = "127.0.0.1";
    request.port = port;
    request.from = "Me <me@example.org>";
    request.to = "Ann Smith <ann@example.org>";
    request.subject = "Hello";
    request.body = "Body";
    return request;
}

} // namespace

class TestSendingDlg : public QObject {
    Q_OBJECT

    SmtpSink sink_;

private slots:
    void initTestCase() {
        const QString error = sink_.Start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // A send that goes through: the caption names the recipients, the thread's last
    // status and bar reach the window, and the window ends with OK.
    void sendsAndShowsProgress() {
        ThreadPrompter prompter;
        const std::size_t before = sink_.Messages().size();
        CSendingDlg window(Request(sink_.Port()), prompter, CodePage::Utf8);
        QCOMPARE(window.windowTitle(), QStringLiteral("Send to Ann Smith <ann@example.org>"));
        QCOMPARE(window.exec(), int(QDialog::Accepted));
        QVERIFY(window.Finished());
        QVERIFY(window.Succeeded());
        QCOMPARE(sink_.Messages().size(), before + 1);
        QTRY_COMPARE(controls::FindControl<QLabel>(window, CSendingDlg::kIdStatus)->text(),
                     Q(composetext::kStatusDone));
        QCOMPARE(controls::FindControl<QProgressBar>(window, CSendingDlg::kIdProgress)->value(),
                 100);
        QCOMPARE(prompter.fake.Texts(), QStringList());
    }

    // The thread has things to say: each box is shown on the user-interface thread,
    // in order, with the program's name and an OK button, and the window ends with
    // Cancel.
    void failureToldFromTheWindowsThread() {
        ThreadPrompter prompter;
        ScriptedServer server;
        server.Say("554 not today\r\n").ReadLine().Say("221 bye\r\n").Start();
        CSendingDlg window(Request(server.Port()), prompter, CodePage::Utf8);
        QCOMPARE(window.exec(), int(QDialog::Rejected));
        QCOMPARE(prompter.fake.Texts(),
                 QStringList{Q(composetext::kCannotConnect) + Q(composetext::kServerSaid) +
                             QStringLiteral("554 not today")});
        QVERIFY(!window.Cancelled());
        for (const auto& box : prompter.fake.messages) {
            QCOMPARE(box.caption, QStringLiteral("Orvanta"));
            QCOMPARE(box.buttons, platform::Buttons::Ok);
        }
        QVERIFY(prompter.AllOn(thread()));
        QVERIFY(!prompter.threads.empty());
    }

    // An attachment gone by the time the mail is sent: the window shows which, on
    // its own thread, and ends with Cancel, nothing having been sent.
    void missingAttachmentToldByTheWindow() {
        ThreadPrompter prompter;
        QuietListener listener;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        CSendRequest request = Request(listener.Port());
        const QString path = dir.filePath(QStringLiteral("gone.pdf"));
        request.attachments = {path};
        CSendingDlg window(request, prompter, CodePage::Utf8);
        QCOMPARE(window.exec(), int(QDialog::Rejected));
        QCOMPARE(prompter.fake.Texts(), QStringList{Q(composetext::kFileCannotBeOpened) +
                                                    QStringLiteral("\n\nFile: \"") + path + '"'});
        QVERIFY(prompter.AllOn(thread()));
        QVERIFY(!listener.WasContacted());
    }

    // Cancel, Escape and the close box only ask the thread to stop; once it has
    // finished, nothing but the timer ends the window.
    void onlyTheTimerEndsTheWindow() {
        ThreadPrompter prompter;
        ScriptedServer server;
        server.Stall()
            .Say("220 hi\r\n")
            .ReadLine()
            .Say("250 hello\r\n")
            .ReadLine()
            .Say("221 bye\r\n")
            .ReadToClose()
            .Start();
        CSendingDlg window(Request(server.Port()), prompter, CodePage::Utf8);
        window.open();
        QVERIFY(window.isVisible());
        auto* timer = controls::FindControl<QTimer>(window, CSendingDlg::kIdTimer);
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 500);
        QVERIFY(timer->isActive());

        // Into the conversation first: the server keeps the thread waiting there.
        QTRY_COMPARE(controls::FindControl<QLabel>(window, CSendingDlg::kIdStatus)->text(),
                     QStringLiteral("Status: Connecting to 127.0.0.1..."));
        QTest::keyClick(&window, Qt::Key_Escape);
        window.close();
        QTest::mouseClick(controls::FindControl<QPushButton>(window, CSendingDlg::kIdCancel),
                          Qt::LeftButton);
        QVERIFY(!window.KeepGoing());
        QTest::qWait(700);
        QVERIFY(window.isVisible());
        QVERIFY(!window.Finished());

        // Hold the timer while the thread ends: the window must stay up.
        timer->stop();
        server.Release();
        QTRY_VERIFY(window.Finished());
        QTest::qWait(1200);
        QVERIFY(window.isVisible());
        QCOMPARE(window.result(), 0);

        timer->start();
        QTRY_VERIFY(!window.isVisible());
        // A cancelled send is no sent mail: the compose window keeps the draft.
        QCOMPARE(window.result(), int(QDialog::Rejected));
        QVERIFY(window.Cancelled());
        QCOMPARE(prompter.fake.Texts(), QStringList{Q(composetext::kCanceled)});
        QVERIFY(prompter.AllOn(thread()));
    }

    // A window that goes away while its thread still waits on a message box lets
    // the thread go instead of hanging.
    void destroyedWhileThreadWaits() {
        ThreadPrompter prompter;
        QuietListener closed;
        const std::uint16_t port = closed.Port();
        closed.Close();
        auto window = std::make_unique<CSendingDlg>(Request(port), prompter, CodePage::Utf8);
        window->show();
        // Until the thread has failed and waits on its message, without letting the
        // window's thread show it (no events are processed here).
        QElapsedTimer waited;
        waited.start();
        while (!window->MessageWaiting() && waited.elapsed() < 60000)
            QThread::msleep(5);
        QVERIFY(window->MessageWaiting());
        QVERIFY(!window->Finished());
        window.reset();
        QCOMPARE(prompter.fake.Texts(), QStringList());
    }
};

QTEST_MAIN(TestSendingDlg)
#include "tst_sendingdlg.moc"
