/*
 * Drives CDialSession end to end against the line library loaded from a path, with a FakeModem
 * pseudo-terminal as the device. Each test builds a Dialer, which collects status texts and counts
 * calls the session ends by itself. The Dialer also binds a plain QObject whose HLINE, HCALL and
 * HCOMM properties hold the session's handles. PlaceCall gives a positive request number, -1, or a
 * line_error code. Everything after it arrives through the event loop, so QTRY_ macros wait for
 * it. Tests then check the statuses, the prompter's message boxes, the window properties and the
 * exact AT bytes the modem received. initTestCase skips the whole class where pseudo-terminals are
 * unavailable.
 */
#include "FakeModem.h"
#include "FakePrompter.h"
#include "dial/DialSession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using orvtest::FakeModem;
using orvtest::FakePrompter;

namespace {

// Statuses of a call that gets through, in order. callAndHangUp compares the whole list, so an
// added or reordered status fails it.
const QStringList kConnected = {"Tapi initialized...", "Line Reply...", "Dialing...",
                                "Hey I am connected!"};
// Statuses of hanging up a connected call. endCallWithNothingRecorded shows that "Call Dropped..."
// and "Line Closed..." are left out when there is no call or line.
const QStringList kEndedCall = {"Stopping Call in progress...", "Call Dropped...",
                                "Call deallocated...", "Line Closed...", "Call stopped..."};

// An unset property gives an invalid QVariant, which converts to 0. So 0 here means either cleared
// or never set; sessionEndsWithCallUp checks isValid to tell the two apart.
std::uint32_t Property(const QObject& window, const char* name) {
    return window.property(name).toUInt();
}

// A session bound to a window, on the real line service with a modem at devicePath.
struct Dialer {
    // Records message boxes instead of showing them; Texts() returns what they said.
    FakePrompter prompter;
    CLineLibrary library;
    QObject window;
    std::unique_ptr<CDialSession> session;
    // Every text passed to onStatus, in arrival order.
    QStringList statuses;
    // Raised only through onCallEnded. callAndHangUp expects it to stay 0 when the test itself
    // calls EndCall.
    int endedByItself = 0;

    // The library is given a search list of exactly one path. The reply time-out defaults to 2000
    // ms and the dial time-out is fixed at 5000 ms.
    Dialer(const QString& libraryPath, const QByteArray& devicePath, std::uint32_t replyMs = 2000)
        : library(QStringList{libraryPath}) {
        CLineOptions options;
        options.devicePath = devicePath;
        options.replyTimeoutMs = replyMs;
        options.dialTimeoutMs = 5000;
        session = std::make_unique<CDialSession>(library, prompter, options);
        // Both callbacks capture this, so they write into this Dialer for as long as the session
        // lives.
        session->onStatus = [this](const QString& text) { statuses << text; };
        session->onCallEnded = [this] { ++endedByItself; };
        session->BindWindow(&window);
    }
    // The real line library with the fake modem's slave terminal as the device.
    explicit Dialer(const FakeModem& modem, std::uint32_t replyMs = 2000)
        : Dialer(QStringLiteral(ORV_LINE_PATH), QByteArray::fromStdString(modem.SlavePath()),
                 replyMs) {}
};

} // namespace

class TestDialSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!orvtest::FakeModem::Available())
            QSKIP("this machine has no pseudo-terminals (/dev/pts) for the pretend modem");
    }

    // Without the library every call fails the same way, and it is not looked for again.
    void missingLibrary() {
        // The folder is empty, so the path names a library that does not exist. The device
        // "/dev/null" below is never reached.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("orvline.so"));
        Dialer dialer(path, "/dev/null");
        QCOMPARE(dialer.session->PlaceCall("T5550100"), line_error::OperationUnavailable);
        QCOMPARE(dialer.prompter.Texts(), QStringList{"Tapi error..."});
        // The real library is now at the looked-up path, yet the second call fails the same way
        // and nothing gets loaded. The first failure is kept.
        QVERIFY(QFile::copy(QStringLiteral(ORV_LINE_PATH), path));
        QCOMPARE(dialer.session->PlaceCall("T5550100"), line_error::OperationUnavailable);
        QCOMPARE(dialer.prompter.Texts(), (QStringList{"Tapi error...", "Tapi error..."}));
        QVERIFY(!dialer.library.Loaded());
    }

    // A library without lineMakeCall: everything else works, the call cannot be made.
    void libraryLacksOneFunction() {
        FakeModem modem;
        Dialer dialer(QStringLiteral(ORV_LINE_NOMAKECALL_PATH),
                      QByteArray::fromStdString(modem.SlavePath()));
        // Both calls fail without a message box, unlike a missing library.
        QCOMPARE(dialer.session->PlaceCall("T5550100"), line_error::OperationUnavailable);
        QCOMPARE(dialer.session->PlaceCall("T5550100"), line_error::OperationUnavailable);
        QVERIFY(dialer.prompter.messages.empty());
        // A single "Tapi initialized..." across two calls means the service was started once and
        // not again.
        QCOMPARE(dialer.statuses, QStringList{"Tapi initialized..."});
        // The line was opened, and closed again when the call could not be made.
        QCOMPARE(Property(dialer.window, "HLINE"), 0u);
        // The modem saw no command at all, since no dial was ever attempted on it.
        QCOMPARE(modem.CommandCount(), 0);
    }

    // A number the service refuses leaves no line open behind it: the next Dial, in the
    // same dialog or the next one, gets through.
    void refusedNumberThenGoodOne() {
        FakeModem modem;
        {
            Dialer dialer(modem);
            // The "ext" text makes the service refuse the address. HLINE is back to 0 and no box
            // was shown.
            QCOMPARE(dialer.session->PlaceCall("T555 0199 ext 12"), line_error::InvalidAddress);
            QCOMPARE(Property(dialer.window, "HLINE"), 0u);
            QVERIFY(dialer.prompter.messages.empty());
            // The same session then gets a good number through.
            QVERIFY(dialer.session->PlaceCall("T5550100") > 0);
            QTRY_VERIFY(dialer.statuses.contains("Hey I am connected!"));
            dialer.session->EndCall();
        }
        // New sessions on the same modem work only because the block above hung up with EndCall
        // and destroyed its Dialer.
        Dialer next(modem);
        QCOMPARE(next.session->PlaceCall("T555 0199 ext 12"), line_error::InvalidAddress);
        Dialer after(modem);
        QVERIFY(after.session->PlaceCall("T5550199") > 0);
        QTRY_VERIFY(after.statuses.contains("Hey I am connected!"));
        QVERIFY(after.prompter.messages.empty());
        after.session->EndCall();
    }

    void emptyDialString() {
        FakeModem modem;
        Dialer dialer(modem);
        // An empty dial string returns -1 before any status or box.
        QCOMPARE(dialer.session->PlaceCall(""), -1);
        QVERIFY(dialer.statuses.isEmpty());
        QVERIFY(dialer.prompter.messages.empty());
    }

    // Dial, get through, hang up: the statuses, the handles the window keeps and the
    // bytes the modem got.
    void callAndHangUp() {
        FakeModem modem;
        Dialer dialer(modem);
        const int request = dialer.session->PlaceCall("T*70,9555 0100");
        QVERIFY(request > 0);
        QTRY_COMPARE(dialer.statuses, kConnected);
        QCOMPARE(Property(dialer.window, "HCALL"), dialer.session->Call());
        QVERIFY(Property(dialer.window, "HLINE") != 0);
        const int comm = int(Property(dialer.window, "HCOMM"));
        // The descriptor must be above 2, so it is not stdin, stdout or stderr, and F_GETFD
        // succeeding shows it is open.
        QVERIFY(comm > 2);
        QVERIFY(::fcntl(comm, F_GETFD) >= 0);
        // Reset, then the init string, then "ATD" followed by the dial string, mode letter
        // included, and a trailing ';'.
        QCOMPARE(modem.Received(), std::string("ATZ\rATE0V1X4\rATDT*70,9555 0100;\r"));

        dialer.session->EndCall();
        // After the connected statuses come exactly the five end statuses, in order.
        QCOMPARE(dialer.statuses.mid(kConnected.size()), kEndedCall);
        for (const char* name : {"HCALL", "HLINE", "HCOMM"})
            QCOMPARE(Property(dialer.window, name), 0u);
        // EndCall closed the serial descriptor that HCOMM had held.
        QVERIFY(::fcntl(comm, F_GETFD) < 0); // the descriptor was released
        // ATH follows the dial command directly.
        QVERIFY(modem.WaitFor("ATDT*70,9555 0100;\rATH\r"));
        QVERIFY(dialer.prompter.messages.empty());
        // A hang-up asked for by the test does not count as the call ending by itself.
        QCOMPARE(dialer.endedByItself, 0);
    }

    // The line can be dialled again after a hang up, without starting the service again.
    void secondCallOpensTheLineAgain() {
        FakeModem modem;
        Dialer dialer(modem);
        QVERIFY(dialer.session->PlaceCall("T1") > 0);
        QTRY_VERIFY(dialer.statuses.contains("Hey I am connected!"));
        dialer.session->EndCall();
        dialer.statuses.clear();
        QVERIFY(dialer.session->PlaceCall("T2") > 0);
        QTRY_VERIFY(dialer.statuses.contains("Hey I am connected!"));
        // No second "Tapi initialized...", so the running service was reused.
        QVERIFY(!dialer.statuses.contains("Tapi initialized..."));
        QVERIFY(Property(dialer.window, "HLINE") != 0);
        // The second number reaches the modem as "ATDT2;".
        QVERIFY(modem.WaitFor("ATDT2;\r"));
        dialer.session->EndCall();
    }

    // Calls the line ends by itself: the reason in a box, then the call torn down.
    void callEndsByItself_data() {
        // answer is the modem's reply to the dial command. box is the prompter's texts joined with
        // '|'. NO CARRIER and NO ANSWER give the same box.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("box");
        QTest::newRow("busy") << "BUSY"
                              << "Line busy, shutting down...";
        QTest::newRow("no dial tone") << "NO DIALTONE"
                                      << "Disconnected: No Dial Tone";
        QTest::newRow("no answer") << "NO ANSWER"
                                   << "Disconnected: No Answer";
        QTest::newRow("no carrier") << "NO CARRIER"
                                    << "Disconnected: No Answer";
        QTest::newRow("number refused") << "ERROR"
                                        << "Special Info, probably couldn't dial number...";
    }
    void callEndsByItself() {
        QFETCH(QString, answer);
        FakeModem modem;
        // Set before the session exists, so the very first dial command gets this reply.
        modem.Answer("ATD", answer.toStdString());
        Dialer dialer(modem);
        QVERIFY(dialer.session->PlaceCall("T5550100") > 0);
        // Waits until the session has ended the call by itself exactly once.
        QTRY_COMPARE(dialer.endedByItself, 1);
        QTEST(dialer.prompter.Texts().join('|'), "box");
        // The drop's reply may still come after the call is torn down.
        QVERIFY(dialer.statuses.contains("Call stopped..."));
        // Teardown reached line close as well, and every handle on the window is cleared below.
        QVERIFY(dialer.statuses.contains("Line Closed..."));
        for (const char* name : {"HCALL", "HLINE", "HCOMM"})
            QCOMPARE(Property(dialer.window, name), 0u);
    }

    // A modem that never answers: the time-out ends the call cleanly.
    void modemNeverAnswers() {
        FakeModem modem;
        modem.Silent();
        // A 100 ms reply time-out lets the silent modem's missing reply to ATZ end the call
        // quickly. Only "ATZ\r" is ever sent, so initialisation and dialling never follow.
        Dialer dialer(modem, 100);
        QVERIFY(dialer.session->PlaceCall("T5550100") > 0);
        QTRY_COMPARE(dialer.endedByItself, 1);
        QCOMPARE(dialer.prompter.Texts(), QStringList{"Disconnected: Unavail"});
        QCOMPARE(Property(dialer.window, "HLINE"), 0u);
        QCOMPARE(modem.Received(), std::string("ATZ\r"));
    }

    // Hang up while the silent modem keeps the call waiting.
    void hangUpSilentModem() {
        FakeModem modem;
        modem.Silent();
        // The 60 s reply time-out cannot expire during the test, so only EndCall can end this
        // call.
        Dialer dialer(modem, 60000);
        QVERIFY(dialer.session->PlaceCall("T5550100") > 0);
        // Waits until ATZ has arrived, so EndCall lands while the session is still waiting for the
        // reply.
        QVERIFY(modem.WaitFor("ATZ\r"));
        dialer.session->EndCall();
        // Hanging up mid-wait still finishes with "Call stopped..." and sends ATH after ATZ,
        // without a box.
        QCOMPARE(dialer.statuses.last(), QStringLiteral("Call stopped..."));
        QCOMPARE(Property(dialer.window, "HLINE"), 0u);
        QVERIFY(modem.WaitFor("ATZ\rATH\r"));
        QVERIFY(dialer.prompter.messages.empty());
    }

    void modemDisappearsMidCall() {
        FakeModem modem;
        Dialer dialer(modem);
        QVERIFY(dialer.session->PlaceCall("T5550100") > 0);
        QTRY_VERIFY(dialer.statuses.contains("Hey I am connected!"));
        // The device goes away after the call is up. The session ends the call itself with the
        // same "Unavail" box as a time-out.
        modem.Disappear();
        QTRY_COMPARE(dialer.endedByItself, 1);
        QCOMPARE(dialer.prompter.Texts(), QStringList{"Disconnected: Unavail"});
        for (const char* name : {"HCALL", "HLINE", "HCOMM"})
            QCOMPARE(Property(dialer.window, name), 0u);
    }

    void noModem() {
        QTemporaryDir folder;
        // The device path points into an empty folder, so no such device exists.
        Dialer dialer(QStringLiteral(ORV_LINE_PATH), QFile::encodeName(folder.filePath("none")));
        QCOMPARE(dialer.session->PlaceCall("T5550100"), -1);
        QCOMPARE(dialer.prompter.Texts(),
                 QStringList{"The devices are not capable of placing outbound calls."});
        // Preset to 7 so the test can see StartService overwrite the count with 0 while returning
        // 0.
        std::uint32_t lines = 7;
        QCOMPARE(dialer.session->StartService(&lines), 0);
        QCOMPARE(lines, 0u);
    }

    // A device that opens as no serial line: the last step failed.
    void lineCannotBeOpened() {
        QTemporaryDir folder;
        // An empty regular file exists but is no serial line, so the last step fails with the box
        // "ERROR" and no line left open.
        QFile file(folder.filePath("modem"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Dialer dialer(QStringLiteral(ORV_LINE_PATH), QFile::encodeName(file.fileName()));
        QCOMPARE(dialer.session->PlaceCall("T5550100"), -1);
        QCOMPARE(dialer.prompter.Texts(), QStringList{"ERROR"});
        QCOMPARE(Property(dialer.window, "HLINE"), 0u);
    }

    // A device name longer than the first capabilities buffer: the buffer grows.
    void longDeviceName() {
        FakeModem modem;
        QTemporaryDir folder;
        QString path = folder.path();
        // Adds 201-character segments, '/' plus 200 'd's, until the path reaches 1400 characters.
        // Each level is created as it goes.
        while (path.size() < 1400) {
            path += QLatin1Char('/') + QString(200, QLatin1Char('d'));
            QVERIFY(QDir().mkpath(path));
        }
        path += QStringLiteral("/modem");
        // A symbolic link to the fake modem's terminal at the end of the long path, so only the
        // name's length differs from a normal call.
        QVERIFY(QFile::link(QString::fromStdString(modem.SlavePath()), path));
        Dialer dialer(QStringLiteral(ORV_LINE_PATH), QFile::encodeName(path));
        QVERIFY(dialer.session->PlaceCall("T5550100") > 0);
        QTRY_VERIFY(dialer.statuses.contains("Hey I am connected!"));
        dialer.session->EndCall();
    }

    void lineEvents_data() {
        QTest::addColumn<uint>("message");
        QTest::addColumn<uint>("param1");
        QTest::addColumn<QStringList>("statuses");
        // Each row feeds one raw event. message is the event type and param1 its first parameter;
        // statuses is what should be reported.
        QTest::newRow("ringing") << uint(LineDevStateMessage) << uint(line_dev_state::Ringing)
                                 << QStringList{"LINEDEVSTATE_RINGING..."};
        QTest::newRow("reinit") << uint(LineDevStateMessage) << uint(line_dev_state::Reinit)
                                << QStringList{"LINEDEVSTATE_REINIT..."};
        // A line-state value without its own status is reported with no status at all.
        QTest::newRow("other line state") << uint(LineDevStateMessage) << 0x100u << QStringList{};
        QTest::newRow("closed") << uint(CloseMessage) << 0u << QStringList{"LINE_CLOSED..."};
        QTest::newRow("reply") << uint(ReplyMessage) << 1u << QStringList{"Line Reply..."};
        QTest::newRow("unknown") << 99u << 0u << QStringList{};
        // Every call state is about a call; this one is not the session's.
        QTest::newRow("another call") << uint(CallStateMessage) << uint(call_state::Busy)
                                      << QStringList{"LINE_CALLSTATE: Unknown device ID ..."};
    }
    void lineEvents() {
        QFETCH(uint, message);
        QFETCH(uint, param1);
        // No call is placed, so the device path is never opened.
        Dialer dialer(QStringLiteral(ORV_LINE_PATH), "/nonexistent");
        // Device id 4242, read back through LastEvent below.
        dialer.session->OnLineEvent({4242, message, 0, param1, 0, 0});
        QTEST(dialer.statuses, "statuses");
        QVERIFY(dialer.prompter.messages.empty());
        // The event is recorded whatever its type, including the unknown type 99.
        QCOMPARE(dialer.session->LastEvent().device, 4242u);
    }

    void endCallWithNothingRecorded() {
        Dialer dialer(QStringLiteral(ORV_LINE_PATH), "/nonexistent");
        // With no call or line recorded, EndCall reports only three statuses and skips the drop
        // and the line close.
        dialer.session->EndCall();
        QCOMPARE(dialer.statuses, (QStringList{"Stopping Call in progress...",
                                               "Call deallocated...", "Call stopped..."}));
    }

    // A session that goes while its call is up does not leave the modem off the hook.
    void sessionEndsWithCallUp() {
        FakeModem modem;
        auto dialer = std::make_unique<Dialer>(modem);
        QVERIFY(dialer->session->PlaceCall("T5550100") > 0);
        QTRY_VERIFY(dialer->statuses.contains("Hey I am connected!"));
        // Destroying the session with its call up removes the window properties outright. It
        // clears the static Live() session and sends ATH to the modem.
        dialer->session.reset();
        QVERIFY(!dialer->window.property("HLINE").isValid());
        QVERIFY(!dialer->window.property("HCALL").isValid());
        QVERIFY(CDialSession::Live() == nullptr);
        QVERIFY(modem.WaitFor("ATDT5550100;\rATH\r"));
    }
};

// Runs without a GUI application, since nothing here shows a widget.
QTEST_GUILESS_MAIN(TestDialSession)
#include "tst_dialsession.moc"
