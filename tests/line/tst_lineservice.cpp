/*
 * Exercises LineServer against a FakeModem on a pseudo-terminal, checking both the events the
 * service reports through its callback and the exact commands the modem receives. Record forwards
 * every callback into the global Events store, which keeps them in a mutex-guarded vector and
 * wakes waiters through a condition variable, so a test can block until a state or reply arrives
 * from the service's threads. OpenLine clears that store, initializes a server with the modem's
 * slave path and the given reply and dial times, and opens device 0; most tests start from one.
 * The tests then compare the sequence of call states, the results of asynchronous requests and the
 * modem's transcript.
 */
#include "FakeModem.h"
#include "LineServer.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using orvline::LineServer;
using orvtest::FakeModem;

namespace {

// One callback as recorded: its first argument kept as device, the message, and the two parameters
// the tests inspect; Record drops the third and sixth arguments.
struct Event {
    std::uint32_t device;
    std::uint32_t message;
    std::uintptr_t param1;
    std::uintptr_t param2;
};

// What the callback received, from the service's threads.
class Events {
public:
    // notify_all after the push wakes every waiter, and each one rescans the whole list with its
    // own match.
    void Add(const Event& event) {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
        changed_.notify_all();
    }
    // Returns a copy taken under the lock, so callers can iterate it while the service's threads
    // keep adding.
    std::vector<Event> All() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // Waits for an event that matches; false when none came.
    bool WaitFor(const std::function<bool(const Event&)>& match, int timeoutMs = 5000) const {
        std::unique_lock lock(mutex_);
        // The predicate scans every event recorded so far, not only those added after the wait
        // began, so an event that arrived before WaitFor was called still counts; wait_for returns
        // the predicate's last value, false after timeoutMs with no match.
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            for (const Event& event : events_) {
                if (match(event))
                    return true;
            }
            return false;
        });
    }
    bool WaitForState(CallHandle call, std::uint32_t state, int timeoutMs = 5000) const {
        return WaitFor(
            [&](const Event& e) {
                // A call-state event carries the call handle in the device slot and the new state
                // in param1.
                return e.message == CallStateMessage && e.device == call && e.param1 == state;
            },
            timeoutMs);
    }
    // The call states reported for call, in order.
    std::vector<std::uint32_t> States(CallHandle call) const {
        // Filters a snapshot from All, so the lock is not held while filtering.
        std::vector<std::uint32_t> states;
        for (const Event& event : All()) {
            if (event.message == CallStateMessage && event.device == call)
                states.push_back(std::uint32_t(event.param1));
        }
        return states;
    }
    // Needed because events is one global shared by every test; OpenLine calls this before
    // initializing.
    void Clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

private:
    // Mutable so that the const readers can lock it and wait on the condition variable.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Event> events_;
};

// A global, because Record is passed as a plain function pointer with no context of its own; every
// test shares it.
Events events;

// Argument order as Record reads it: device, message, an ignored value, param1, param2, another
// ignored value.
void Record(std::uint32_t device, std::uint32_t message, std::uintptr_t, std::uintptr_t param1,
            std::uintptr_t param2, std::uintptr_t) {
    events.Add({device, message, param1, param2});
}

// A service with one line open on a fake modem.
struct OpenLine {
    FakeModem modem;
    LineServer server;
    LineAppHandle app = 0;
    LineHandle line = 0;
    std::uint32_t devices = 0;

    // Defaults of 2000 ms for replies and 5000 ms for dialling; tests pass 100 or 200 to reach a
    // time-out quickly, or 60000 so that a time-out cannot be what ends the call.
    explicit OpenLine(std::uint32_t replyMs = 2000, std::uint32_t dialMs = 5000) {
        events.Clear();
        // Positional fields: struct size, the device path, a folder to search (none here, so only
        // the modem's path counts), then the reply and dial times.
        LineServiceParams params{sizeof params, modem.SlavePath().c_str(), nullptr, replyMs,
                                 dialMs};
        QCOMPARE(server.Initialize(&app, &params, &Record, &devices), 0);
        // Exactly one device, since only the configured path is used.
        QCOMPARE(devices, 1u);
        QCOMPARE(server.Open(app, 0, &line, kLineVersionHighest, 0, line_media::DataModem), 0);
    }
    // MakeCall is asynchronous: a positive result is the request id later matched by a
    // ReplyMessage; anything else is an immediate error, and Dial then gives call handle 0.
    CallHandle Dial(const char* number, LineResult* request = nullptr) {
        CallHandle call = 0;
        const LineResult made = server.MakeCall(line, &call, number, nullptr);
        if (request != nullptr)
            *request = made;
        return made > 0 ? call : 0;
    }
};

// The result is cast through uint32 before widening, so a negative error compares as its 32-bit
// pattern zero-extended rather than sign-extended to pointer width.
bool HasReply(LineResult request, LineResult result) {
    return events.WaitFor([&](const Event& e) {
        return e.message == ReplyMessage && e.param1 == std::uintptr_t(request) &&
               e.param2 == std::uintptr_t(std::uint32_t(result));
    });
}

} // namespace

class TestLineService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Every test needs a pseudo-terminal for FakeModem, so all are skipped when none is
        // available.
        if (!orvtest::FakeModem::Available())
            QSKIP("this machine has no pseudo-terminals (/dev/pts) for the pretend modem");
    }

    // What the modem says to the dial command becomes the call's last state.
    void dialOutcomes_data() {
        // Columns: the modem's answer to the dial command, the expected final call state, and the
        // disconnect mode expected in param2 of that state's events (0 where the state carries
        // none).
        QTest::addColumn<QString>("answer");
        QTest::addColumn<uint>("state");
        QTest::addColumn<uint>("mode");
        QTest::newRow("voice call dialled") << "OK" << uint(call_state::Connected) << 0u;
        QTest::newRow("carrier") << "CONNECT 9600" << uint(call_state::Connected) << 0u;
        QTest::newRow("busy") << "BUSY" << uint(call_state::Busy) << 0u;
        QTest::newRow("no carrier")
            << "NO CARRIER" << uint(call_state::Disconnected) << uint(disconnect_mode::NoAnswer);
        QTest::newRow("no dial tone")
            << "NO DIALTONE" << uint(call_state::Disconnected) << uint(disconnect_mode::NoDialTone);
        QTest::newRow("no answer")
            << "NO ANSWER" << uint(call_state::Disconnected) << uint(disconnect_mode::NoAnswer);
        QTest::newRow("refused number") << "ERROR" << uint(call_state::SpecialInfo) << 0u;
        QTest::newRow("numeric busy") << "7" << uint(call_state::Busy) << 0u;
    }
    void dialOutcomes() {
        QFETCH(QString, answer);
        QFETCH(uint, state);
        QFETCH(uint, mode);
        OpenLine open;
        open.modem.Answer("ATD", answer.toStdString());
        LineResult request = 0;
        // The number is passed to the modem verbatim after ATD, including the leading T and the *,
        // comma and space, which must be accepted here, unlike the characters in
        // refusesUndialableNumbers.
        const CallHandle call = open.Dial("T*70,9555 0100", &request);
        QVERIFY(request > 0);
        QVERIFY(call != 0);
        QVERIFY(events.WaitForState(call, state));
        // The request itself completes with 0 even for busy or failed outcomes: the outcome is
        // reported through the call state, not the reply.
        QVERIFY(HasReply(request, 0));
        // Exactly these three states in this order; no Idle follows because nothing drops the
        // call.
        const std::vector<std::uint32_t> expected = {call_state::Dialing, call_state::Proceeding,
                                                     state};
        QCOMPARE(events.States(call), expected);
        // Every event reporting the final state must carry the expected mode, so for Connected or
        // Busy param2 must be 0.
        for (const Event& event : events.All()) {
            if (event.message == CallStateMessage && event.param1 == state)
                QCOMPARE(uint(event.param2), mode);
        }
        // Reset, then the set-up string, then the dial command with a semicolon appended, each
        // ended by a carriage return.
        QCOMPARE(open.modem.Received(), std::string("ATZ\rATE0V1X4\rATDT*70,9555 0100;\r"));

        LineCallInfo info{};
        // totalSize tells the service how many bytes of the record it may fill.
        info.totalSize = sizeof info;
        QCOMPARE(open.server.GetCallInfo(call, &info), 0);
        QCOMPARE(info.line, open.line);
        QCOMPARE(info.callState, std::uint32_t(state));
        QCOMPARE(open.server.Close(open.line), 0);
    }

    // When the modem refuses the set-up string with X4, the service is expected to retry with
    // ATE0V1 alone and still dial, as the transcript shows.
    void modemWithoutExtendedResults() {
        OpenLine open;
        open.modem.Answer("ATE0V1X4", "ERROR");
        const CallHandle call = open.Dial("P5550100");
        QVERIFY(events.WaitForState(call, call_state::Connected));
        QCOMPARE(open.modem.Received(), std::string("ATZ\rATE0V1X4\rATE0V1\rATDP5550100;\r"));
    }

    // Hang up on a call that got through: the modem is told to hang up, the call
    // goes idle and the drop request completes.
    void dropConnectedCall() {
        // With the default answers the modem replies OK to the dial, which the dial outcomes above
        // map to Connected.
        OpenLine open;
        const CallHandle call = open.Dial("T5550100");
        QVERIFY(events.WaitForState(call, call_state::Connected));
        LineAddressStatus status{};
        status.totalSize = sizeof status;
        QCOMPARE(open.server.GetAddressStatus(open.line, 0, &status), 0);
        QCOMPARE(status.addressFeatures, 0u); // no second call while one is up
        CallHandle second = 0;
        // A second call is refused immediately with Allocated, not through an asynchronous reply.
        QCOMPARE(open.server.MakeCall(open.line, &second, "1", nullptr), line_error::Allocated);

        const LineResult drop = open.server.Drop(call);
        QVERIFY(drop > 0);
        QVERIFY(events.WaitForState(call, call_state::Idle));
        QVERIFY(HasReply(drop, 0));
        // ATH must follow the dial command for the drop to count as a hang-up.
        QVERIFY(open.modem.WaitFor("ATDT5550100;\rATH\r"));
        // Once idle, a second Drop is refused; the handle stays valid until deallocated exactly
        // once.
        QCOMPARE(open.server.Drop(call), line_error::InvalidCallState);
        QCOMPARE(open.server.DeallocateCall(call), 0);
        QCOMPARE(open.server.DeallocateCall(call), line_error::InvalidCallHandle);
        QCOMPARE(open.server.GetAddressStatus(open.line, 0, &status), 0);
        // With the call deallocated, the address offers MakeCall again.
        QCOMPARE(status.addressFeatures, address_feature::MakeCall);
        QCOMPARE(open.server.Close(open.line), 0);
        // After the first Close the handle is no longer valid.
        QCOMPARE(open.server.Close(open.line), line_error::InvalidLineHandle);
    }

    // A modem that never answers: the call fails after the reply time-out.
    void modemNeverAnswers() {
        // A 100 ms reply time makes the unanswered ATZ time out quickly.
        OpenLine open(100);
        open.modem.Silent();
        LineResult request = 0;
        const CallHandle call = open.Dial("T5550100", &request);
        QVERIFY(events.WaitForState(call, call_state::Disconnected));
        // Unlike the dial outcomes, a failure before dialling completes the request itself with
        // OperationFailed.
        QVERIFY(HasReply(request, line_error::OperationFailed));
        for (const Event& event : events.All()) {
            if (event.message == CallStateMessage && event.param1 == call_state::Disconnected)
                QCOMPARE(event.param2, std::uintptr_t(disconnect_mode::Unavailable));
        }
        QCOMPARE(open.modem.Received(), std::string("ATZ\r")); // nothing was dialled
        // A call that ended Disconnected still accepts one Drop to bring it to rest; a second is
        // refused.
        const LineResult drop = open.server.Drop(call);
        QVERIFY(drop > 0);
        QVERIFY(HasReply(drop, 0));
        QCOMPARE(open.server.Drop(call), line_error::InvalidCallState);
        QCOMPARE(open.server.Close(open.line), 0);
    }

    // Hang up while the silent modem is still expected to answer: no waiting for it.
    void hangUpWhileModemSilent() {
        // A 60 s reply time means only the Drop, not a time-out, can end the call within
        // WaitForState's 5 s.
        OpenLine open(60000);
        open.modem.Silent();
        const CallHandle call = open.Dial("T5550100");
        // Waiting for ATZ to arrive ensures the Drop lands while the service is waiting for the
        // modem's answer.
        QVERIFY(open.modem.WaitFor("ATZ\r"));
        const LineResult drop = open.server.Drop(call);
        QVERIFY(drop > 0);
        QVERIFY(events.WaitForState(call, call_state::Idle));
        QVERIFY(HasReply(drop, 0));
        // ATH follows ATZ directly, with nothing dialled in between.
        QVERIFY(open.modem.WaitFor("ATZ\rATH\r"));
        // Closing right away does not wait for the modem either.
        QCOMPARE(open.server.Close(open.line), 0);
    }

    // Dialling that never finishes: stopped with a character, then hung up.
    void dialTimesOut() {
        // Reply time 100 ms and dial time 200 ms; with an empty answer to ATD the test expects no
        // dial result, so only the dial time-out ends the call.
        OpenLine open(100, 200);
        open.modem.Answer("ATD", "");
        const CallHandle call = open.Dial("T5550100");
        QVERIFY(events.WaitForState(call, call_state::Disconnected));
        // After the dial command a lone carriage return is sent to stop dialling, then ATH.
        QVERIFY(open.modem.WaitFor("ATDT5550100;\r\rATH\r"));
    }

    // Hang up while the number is being dialled.
    void hangUpWhileDialling() {
        // A 60 s dial time, so that the Drop rather than the time-out ends dialling.
        OpenLine open(100, 60000);
        open.modem.Answer("ATD", "");
        const CallHandle call = open.Dial("T5550100");
        // Proceeding is already reported while the dial command is still outstanding.
        QVERIFY(events.WaitForState(call, call_state::Proceeding));
        QVERIFY(open.server.Drop(call) > 0);
        QVERIFY(events.WaitForState(call, call_state::Idle));
        // The same stop-and-hang-up transcript as a dial time-out.
        QVERIFY(open.modem.WaitFor("ATDT5550100;\r\rATH\r"));
    }

    // When the modem vanishes mid-call the call is disconnected and a CloseMessage is sent for the
    // line; later requests on it fail with OperationFailed, yet Close still returns 0.
    void modemDisappearsMidCall() {
        OpenLine open;
        const CallHandle call = open.Dial("T5550100");
        QVERIFY(events.WaitForState(call, call_state::Connected));
        open.modem.Disappear();
        QVERIFY(events.WaitForState(call, call_state::Disconnected));
        QVERIFY(events.WaitFor(
            [&](const Event& e) { return e.message == CloseMessage && e.device == open.line; }));
        LineAddressStatus status{};
        status.totalSize = sizeof status;
        QCOMPARE(open.server.GetAddressStatus(open.line, 0, &status), line_error::OperationFailed);
        CallHandle again = 0;
        QCOMPARE(open.server.MakeCall(open.line, &again, "1", nullptr),
                 line_error::OperationFailed);
        QCOMPARE(open.server.Close(open.line), 0);
    }

    void modemDisappearsWhileStarting() {
        OpenLine open;
        // kGone given as the answer to ATZ makes the modem vanish at reset, so the pending
        // MakeCall fails and the line is reported closed.
        open.modem.Answer("ATZ", FakeModem::kGone);
        LineResult request = 0;
        const CallHandle call = open.Dial("T5550100", &request);
        QVERIFY(events.WaitForState(call, call_state::Disconnected));
        QVERIFY(HasReply(request, line_error::OperationFailed));
        QVERIFY(events.WaitFor(
            [&](const Event& e) { return e.message == CloseMessage && e.device == open.line; }));
    }

    // A ring on an open line while no call is up is told as a line state.
    void ringOnIdleLine() {
        OpenLine open;
        // An unsolicited RING with no call up is reported as a LineDevStateMessage with Ringing in
        // param1.
        open.modem.Say("RING");
        QVERIFY(events.WaitFor([&](const Event& e) {
            return e.message == LineDevStateMessage && e.device == open.line &&
                   e.param1 == line_dev_state::Ringing;
        }));
    }

    // Nothing that could end the dial command or start another reaches the modem.
    void refusesUndialableNumbers_data() {
        // Each row would end the dial command early or add another command if passed through;
        // letters are refused as well.
        QTest::addColumn<QByteArray>("number");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("carriage return") << QByteArray("555\rATH");
        QTest::newRow("line feed") << QByteArray("555\nAT&F");
        QTest::newRow("semicolon") << QByteArray("555;ATZ");
        QTest::newRow("letters") << QByteArray("1-800-FLOWERS");
    }
    void refusesUndialableNumbers() {
        QFETCH(QByteArray, number);
        OpenLine open;
        CallHandle call = 0;
        // Refused synchronously with InvalidAddress, as is a null number; CommandCount of 0 shows
        // that not even the reset was sent.
        QCOMPARE(open.server.MakeCall(open.line, &call, number.constData(), nullptr),
                 line_error::InvalidAddress);
        QCOMPARE(open.server.MakeCall(open.line, &call, nullptr, nullptr),
                 line_error::InvalidAddress);
        QCOMPARE(open.modem.CommandCount(), 0);
    }

    // The capabilities record grows to hold the device's name.
    void devCapsTellTheSizeNeeded() {
        OpenLine open;
        LineDevCaps small{};
        small.totalSize = sizeof small;
        QCOMPARE(open.server.GetDevCaps(open.app, 0, kLineVersionHighest, &small), 0);
        // Needed size is the fixed record plus the path and its terminating NUL; for example a
        // ten-character path such as /dev/pts/5 needs sizeof(LineDevCaps) + 11 bytes.
        QCOMPARE(small.neededSize, std::uint32_t(sizeof small + open.modem.SlavePath().size() + 1));
        // A record too small for the name still succeeds: only the fixed part is filled and the
        // name's size is 0.
        QCOMPARE(small.usedSize, std::uint32_t(sizeof small));
        QCOMPARE(small.lineNameSize, 0u);
        QVERIFY(small.bearerModes & line_bearer::Voice);
        QVERIFY(small.mediaModes & line_media::DataModem);
        QVERIFY(small.lineFeatures & line_feature::MakeCall);

        // Allocated as 32-bit words so the cast record is 4-byte aligned; rounding up, a need of
        // 203 bytes gives 51 words, 204 bytes.
        std::vector<std::uint32_t> words((small.neededSize + 3) / 4);
        auto* caps = reinterpret_cast<LineDevCaps*>(words.data());
        caps->totalSize = small.neededSize;
        QCOMPARE(open.server.GetDevCaps(open.app, 0, kLineVersionHighest, caps), 0);
        QCOMPARE(caps->usedSize, small.neededSize);
        // The name is stored NUL-terminated at lineNameOffset, counted from the start of the
        // record.
        QCOMPARE(std::string(reinterpret_cast<const char*>(caps) + caps->lineNameOffset),
                 open.modem.SlavePath());

        LineDevCaps tooSmall{};
        // A totalSize smaller than even the fixed part is an error rather than a partial fill.
        tooSmall.totalSize = 8;
        QCOMPARE(open.server.GetDevCaps(open.app, 0, kLineVersionHighest, &tooSmall),
                 line_error::StructureTooSmall);
        // Only device 0 exists, and app + 100 is not a handle the service gave out.
        QCOMPARE(open.server.GetDevCaps(open.app, 1, kLineVersionHighest, &small),
                 line_error::BadDeviceId);
        QCOMPARE(open.server.GetDevCaps(open.app + 100, 0, kLineVersionHighest, &small),
                 line_error::InvalidAppHandle);
    }

    void negotiatesVersion_data() {
        QTest::addColumn<uint>("low");
        QTest::addColumn<uint>("high");
        QTest::addColumn<int>("result");
        QTest::addColumn<uint>("version");
        // The rows are consistent with the service accepting 0x10003 through 0x10004 and answering
        // with the highest version in both ranges; disjoint ranges fail and leave version at 0.
        QTest::newRow("the program's range") << 0x10003u << 0x10004u << 0 << 0x10004u;
        QTest::newRow("only the older") << 0x10000u << 0x10003u << 0 << 0x10003u;
        QTest::newRow("newer only")
            << 0x20000u << 0x20001u << int(line_error::IncompatibleVersion) << 0u;
        QTest::newRow("older only")
            << 0x10000u << 0x10002u << int(line_error::IncompatibleVersion) << 0u;
    }
    void negotiatesVersion() {
        QFETCH(uint, low);
        QFETCH(uint, high);
        OpenLine open;
        std::uint32_t version = 0;
        // Preset to a non-zero value; the test does not check what becomes of it.
        std::uint64_t extension = 7;
        QTEST(int(open.server.NegotiateVersion(open.app, 0, low, high, &version, &extension)),
              "result");
        QTEST(uint(version), "version");
    }

    void opensEachDeviceOnce() {
        OpenLine open;
        LineHandle second = 0;
        // A device can be open only once at a time; after Close it opens again under a new handle.
        QCOMPARE(
            open.server.Open(open.app, 0, &second, kLineVersionHighest, 0, line_media::DataModem),
            line_error::Allocated);
        QCOMPARE(open.server.Close(open.line), 0);
        QCOMPARE(
            open.server.Open(open.app, 0, &second, kLineVersionHighest, 0, line_media::DataModem),
            0);
        QVERIFY(second != open.line);
        // The line opened again dials as the first did.
        CallHandle call = 0;
        QVERIFY(open.server.MakeCall(second, &call, "1", nullptr) > 0);
        QVERIFY(events.WaitForState(call, call_state::Connected));
    }

    // A regular file at the configured path still counts as one device, but opening it fails with
    // ResourceUnavailable.
    void refusesWhatIsNoSerialLine() {
        QTemporaryDir folder;
        const QByteArray path = folder.filePath("modem").toLocal8Bit();
        QFile file(QString::fromLocal8Bit(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        LineServer server;
        LineServiceParams params{sizeof params, path.constData(), nullptr, 0, 0};
        LineAppHandle app = 0;
        std::uint32_t devices = 0;
        QCOMPARE(server.Initialize(&app, &params, &Record, &devices), 0);
        QCOMPARE(devices, 1u);
        LineHandle line = 0;
        QCOMPARE(server.Open(app, 0, &line, kLineVersionHighest, 0, line_media::DataModem),
                 line_error::ResourceUnavailable);
    }

    // Without a configured device every ttyACM and then every ttyUSB, in number order.
    void findsModemsByName() {
        QTemporaryDir folder;
        // Of these six names only ttyACM2, ttyACM10 and ttyUSB0 are expected to count; ttyS0,
        // ttyACMx and a bare ttyACM are not.
        for (const char* name : {"ttyUSB0", "ttyACM10", "ttyS0", "ttyACM2", "ttyACMx", "ttyACM"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QByteArray where = folder.path().toLocal8Bit();
        LineServer server;
        LineServiceParams params{sizeof params, nullptr, where.constData(), 0, 0};
        LineAppHandle app = 0;
        std::uint32_t devices = 0;
        QCOMPARE(server.Initialize(&app, &params, &Record, &devices), 0);
        QCOMPARE(devices, 3u);
        QStringList names;
        for (std::uint32_t device = 0; device < devices; ++device) {
            // 256 words are 1024 bytes, matching the totalSize given.
            std::vector<std::uint32_t> words(256);
            auto* caps = reinterpret_cast<LineDevCaps*>(words.data());
            caps->totalSize = 1024;
            QCOMPARE(server.GetDevCaps(app, device, kLineVersionHighest, caps), 0);
            names << QFileInfo(QString::fromLocal8Bit(reinterpret_cast<const char*>(caps) +
                                                      caps->lineNameOffset))
                         .fileName();
        }
        // ttyACM2 comes before ttyACM10 by number, not by string order, and every ttyACM before
        // any ttyUSB.
        QCOMPARE(names, (QStringList{"ttyACM2", "ttyACM10", "ttyUSB0"}));

        // A configured device that is not there is no device at all.
        const QByteArray missing = folder.filePath("gone").toLocal8Bit();
        // The same server is initialized again; the configured path replaces the folder search, so
        // the files still there give no devices.
        params.devicePath = missing.constData();
        QCOMPARE(server.Initialize(&app, &params, &Record, &devices), 0);
        QCOMPARE(devices, 0u);
    }

    // The connected call's serial descriptor is the caller's own copy.
    void commIdIsTheModemsDevice() {
        OpenLine open;
        const CallHandle call = open.Dial("T5550100");
        QVERIFY(events.WaitForState(call, call_state::Connected));
        std::vector<std::uint32_t> words(64);
        auto* id = reinterpret_cast<LineVarString*>(words.data());
        // Only the fixed part fits, so the call succeeds and reports in neededSize that more is
        // needed.
        id->totalSize = sizeof(LineVarString);
        QCOMPARE(open.server.GetId(0, call, call_select::Call, id, kCommDataModemClass), 0);
        QVERIFY(id->neededSize > id->totalSize);
        id->totalSize = std::uint32_t(words.size() * 4);
        // Only the comm data-modem class is known; other class names are refused.
        QCOMPARE(open.server.GetId(0, call, call_select::Call, id, "wave/in"),
                 line_error::InvalidDeviceClass);
        QCOMPARE(open.server.GetId(0, call, call_select::Call, id, kCommDataModemClass), 0);
        std::int32_t fd = -1;
        // The string holds a raw 32-bit descriptor; memcpy reads it regardless of the offset's
        // alignment.
        std::memcpy(&fd, reinterpret_cast<const char*>(id) + id->stringOffset, sizeof fd);
        // Above 2, so it is not one of the standard streams.
        QVERIFY(fd > 2);
        struct stat mine {
        }, theirs{};
        QCOMPARE(::fstat(fd, &mine), 0);
        QCOMPARE(::stat(open.modem.SlavePath().c_str(), &theirs), 0);
        // Matching st_rdev shows the descriptor refers to the modem's device; the test then closes
        // it, as the caller's own copy.
        QCOMPARE(mine.st_rdev, theirs.st_rdev);
        ::close(fd);
    }
};

// A QCoreApplication-based main, since these tests need no GUI.
QTEST_GUILESS_MAIN(TestLineService)
#include "tst_lineservice.moc"
