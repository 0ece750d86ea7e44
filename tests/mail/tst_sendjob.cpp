#include "FixedClock.h"
#include "ForkedChild.h"
#include "QuietListener.h"
#include "RecordingProgress.h"
#include "ScriptedServer.h"
#include "SmtpSink.h"
#include "TestFiles.h"
#include "mail/Base64.h"
#include "mail/ComposeTexts.h"
#include "mail/EncodedAttachment.h"
#include "mail/MailMessages.h"
#include "mail/SendJob.h"
#include "mail/SmtpLink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

namespace {

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string Str(std::string_view text) {
    return std::string(text);
}

// What the sending window does with the job's messages: shows each in turn.
struct Told {
    QStringList texts;
    CTellUser Sink() {
        return [this](const std::string& text) { texts << QString::fromStdString(text); };
    }
};

CSendRequest Request(std::uint16_t port, std::string to = "Ann Smith <ann@example.org>") {
    CSendRequest request;
    request.server = "127.0.0.1";
    request.port = port;
    request.from = "Me <me@example.org>";
    request.to = std::move(to);
    request.subject = "Hello";
    request.body = "Body\r\n";
    request.date = orvtest::FixedClock::kMoment;
    return request;
}

// Steps into the job once, at the first status that begins with prefix: the status
// line is where a test can reach the sending thread at a known point.
class HookedProgress final : public CSendProgress {
public:
    HookedProgress(std::string prefix, std::function<void()> hook)
        : prefix_(std::move(prefix)), hook_(std::move(hook)) {}

    void SetStatus(const std::string& text) override {
        if (!fired_ && text.starts_with(prefix_)) {
            fired_ = true;
            hook_();
        }
    }
    void SetPosition(int) override {}
    bool KeepGoing() const override { return true; }

private:
    std::string prefix_;
    std::function<void()> hook_;
    bool fired_ = false;
};

QString CannotBeOpened(const QString& path) {
    return Q(composetext::kFileCannotBeOpened) + QStringLiteral("\n\nFile: \"") + path + '"';
}

QString Unreadable(const QString& path) {
    return QStringLiteral("The attached file \"") + path +
           QStringLiteral("\" could not be read to its end, so the mail was not sent.\n\nMake "
                          "sure the file is still there and is not being changed while it is "
                          "sent, and try again.");
}

QString Unexpected(const QString& what) {
    return QStringLiteral("Sending the message failed on an unexpected error, so it was not "
                          "sent.") +
           what + QStringLiteral("\n\nPlease try again.");
}

bool SawStatus(const RecordingProgress& progress, std::string_view prefix) {
    for (const auto& status : progress.statuses)
        if (status.rfind(prefix, 0) == 0)
            return true;
    return false;
}

} // namespace

class TestSendJob : public QObject {
    Q_OBJECT

    SmtpSink sink_;

private slots:
    void initTestCase() {
        orvtest::UseUtc();
        const QString error = sink_.Start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // The whole way through a real server: the statuses and bar steps in their
    // order, the sender as the From text names it, and nothing to tell.
    void deliversAndReportsEachStep() {
        const std::size_t before = sink_.Messages().size();
        RecordingProgress progress;
        Told told;
        QCOMPARE(RunSendJob(Request(sink_.Port()), progress, told.Sink(), 0ms), SendOutcome::Sent);
        QCOMPARE(told.texts, QStringList());
        const std::vector<std::string> statuses = {
            "", "Status: Connecting to 127.0.0.1...", "Status: Sending message to server...",
            "Status: Disconnecting from server...", "Status: Done..."};
        QCOMPARE(progress.statuses, statuses);
        QCOMPARE(progress.positions, (std::vector<int>{0, 32, 64, 100, 100}));
        const auto messages = sink_.Messages();
        QCOMPARE(messages.size(), before + 1);
        QCOMPARE(messages.back().mailFrom, QStringLiteral("me@example.org"));
        QCOMPARE(messages.back().rcptTos, QStringList{"ann@example.org"});
        // Dated when the user sent it, not when the thread got round to it.
        QVERIFY(messages.back().raw.find(std::string("\r\nDate: ") +
                                         orvtest::FixedClock::kMailDate + "\r\n") !=
                std::string::npos);
    }

    // What the user typed, as a real server receives it: blanks around the server
    // name and a list ending in ", " are nothing, and a name in quotes, however much
    // it looks like an address, never changes where the mail goes.
    void recipientsAsTheServerGetsThem_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("rcptTos");
        QTest::addColumn<QStringList>("toHeader"); // name|address, as the reader reads it
        QTest::newRow("blanks around the server name")
            << " \t127.0.0.1  "
            << "Ann <ann@example.org>" << QStringList{"ann@example.org"}
            << QStringList{"Ann|ann@example.org"};
        QTest::newRow("list ending in a comma and a blank")
            << "127.0.0.1"
            << "Ann <ann@example.org>, bob@example.org, "
            << QStringList{"ann@example.org", "bob@example.org"}
            << QStringList{"Ann|ann@example.org", "|bob@example.org"};
        QTest::newRow("a name that looks like an address")
            << "127.0.0.1"
            << "\"Eve <eve@evil.example>, x@evil.example\" <real@friend.example>"
            << QStringList{"real@friend.example"}
            << QStringList{"Eve <eve@evil.example>, x@evil.example|real@friend.example"};
    }
    void recipientsAsTheServerGetsThem() {
        QFETCH(QString, server);
        QFETCH(QString, to);
        const std::size_t before = sink_.Messages().size();
        CSendRequest request = Request(sink_.Port(), to.toStdString());
        request.server = server.toStdString();
        RecordingProgress progress;
        Told told;
        QCOMPARE(RunSendJob(request, progress, told.Sink(), 0ms), SendOutcome::Sent);
        QCOMPARE(told.texts, QStringList());
        QVERIFY(SawStatus(progress, "Status: Connecting to 127.0.0.1..."));
        const auto messages = sink_.Messages();
        QCOMPARE(messages.size(), before + 1);
        QTEST(messages.back().rcptTos, "rcptTos");
        QStringList toHeader;
        for (const SmtpSink::Mailbox& box : messages.back().to)
            toHeader << box.name + '|' + box.address;
        QTEST(toHeader, "toHeader");
    }

    // The Date header as a reader takes it: the sender's own time, with its offset.
    void dateAsTheReaderReadsIt_data() {
        QTest::addColumn<int>("offset"); // seconds east of UTC
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("read");
        QTest::newRow("UTC") << 0 << "Wed, 16 Dec 2026 10:20:30 +0000"
                             << "2026-12-16T10:20:30+00:00";
        QTest::newRow("Central Europe") << 3600 << "Wed, 16 Dec 2026 11:20:30 +0100"
                                        << "2026-12-16T11:20:30+01:00";
        QTest::newRow("Newfoundland") << -(3 * 3600 + 30 * 60) << "Wed, 16 Dec 2026 06:50:30 -0330"
                                      << "2026-12-16T06:50:30-03:30";
    }
    void dateAsTheReaderReadsIt() {
        QFETCH(int, offset);
        QFETCH(QString, header);
        const std::size_t before = sink_.Messages().size();
        CSendRequest request = Request(sink_.Port());
        request.utcOffset = offset;
        RecordingProgress progress;
        Told told;
        QCOMPARE(RunSendJob(request, progress, told.Sink(), 0ms), SendOutcome::Sent);
        const auto messages = sink_.Messages();
        QCOMPARE(messages.size(), before + 1);
        QVERIFY(messages.back().raw.find("\r\nDate: " + header.toStdString() + "\r\n") !=
                std::string::npos);
        QTEST(messages.back().date, "read");
    }

    // Every refusal that comes before connecting: one clear message, no attempt to
    // reach the server.
    void refusedBeforeConnecting_data() {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("missingAttachment");
        QTest::addColumn<QString>("expected"); // the start of the only message
        QTest::newRow("line break in an address")
            << "Ann <ann@example.org\r\nRCPT TO:<evil@example.org>>"
            << "Me <me@example.org>" << false
            << "The recipient's address \"ann@example.org\\r\\nRCPT TO:";
        QTest::newRow("line break in the sender's name")
            << "ann@example.org"
            << "Me\r\nBcc: x <me@example.org>" << false << "The sender's name \"Me\\r\\nBcc: x \"";
        QTest::newRow("unclosed recipient")
            << "ann@example.org, Bob <bob@example.org"
            << "Me <me@example.org>" << false
            << "The recipient \" Bob <bob@example.org\" has no \">\"";
        QTest::newRow("text after > in an address")
            << "Ann <real@friend.example> eve@evil.example"
            << "Me <me@example.org>" << false
            << "The recipient \"Ann <real@friend.example> eve@evil.example\" has text after its "
               "\">\"";
        QTest::newRow("address without @")
            << "Ann <ann.example.org>"
            << "Me <me@example.org>" << false
            << "The recipient \"Ann <ann.example.org>\" is not one e-mail address (it has no "
               "\"@\")";
        QTest::newRow("two addresses with a blank between")
            << "ann@example.org bob@example.org"
            << "Me <me@example.org>" << false
            << "The recipient \"ann@example.org bob@example.org\" is not one e-mail address (it "
               "has a blank inside)";
        QTest::newRow("nothing but separators")
            << " , ,"
            << "Me <me@example.org>" << false << "The mail has no recipient";
        QTest::newRow("attachment gone")
            << "ann@example.org"
            << "Me <me@example.org>" << true << Q(composetext::kFileCannotBeOpened);
    }
    void refusedBeforeConnecting() {
        QFETCH(QString, to);
        QFETCH(QString, from);
        QFETCH(bool, missingAttachment);
        QFETCH(QString, expected);
        QuietListener listener;
        CSendRequest request = Request(listener.Port(), to.toStdString());
        request.from = from.toStdString();
        QTemporaryDir dir;
        if (missingAttachment) {
            orvtest::WriteBytes(dir.filePath("there.txt"), "data");
            request.attachments = {dir.filePath("there.txt"), dir.filePath("gone.txt")};
        }
        RecordingProgress progress;
        Told told;
        QCOMPARE(RunSendJob(request, progress, told.Sink(), 0ms), SendOutcome::Failed);
        QCOMPARE(told.texts.size(), 1);
        QVERIFY2(told.texts[0].startsWith(expected), qPrintable(told.texts[0]));
        QVERIFY(!SawStatus(progress, "Status: Connecting"));
        QVERIFY(!listener.WasContacted());
    }

    // An attachment that cannot be opened when the mail is sent: the message names
    // it, and no connection is made. Root may read anything, so the unreadable file
    // is tried by a child that has become nobody.
    void attachmentCannotBeOpened_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("asNobody");
        QTest::newRow("removed since it was chosen") << QStringLiteral("gone.txt") << false;
        QTest::newRow("a folder") << QStringLiteral("folder") << false;
        QTest::newRow("unreadable") << QStringLiteral("secret.txt") << true;
    }
    void attachmentCannotBeOpened() {
        QFETCH(QString, name);
        QFETCH(bool, asNobody);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QFile::setPermissions(
            dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                            QFileDevice::ReadOther | QFileDevice::ExeOther));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        orvtest::WriteBytes(dir.filePath(QStringLiteral("secret.txt")), "hidden");
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("secret.txt")),
                                      QFileDevice::Permissions()));
        orvtest::WriteBytes(dir.filePath(QStringLiteral("fine.txt")), "fine");

        QuietListener listener;
        CSendRequest request = Request(listener.Port());
        const QString path = dir.filePath(name);
        request.attachments = {dir.filePath(QStringLiteral("fine.txt")), path};
        const auto send = [&request, &path] {
            RecordingProgress progress;
            Told told;
            const SendOutcome sent = RunSendJob(request, progress, told.Sink(), 0ms);
            return sent == SendOutcome::Failed && told.texts == QStringList{CannotBeOpened(path)};
        };
        if (asNobody)
            QCOMPARE(ExitCodeInChild([&send] { return BecomeNobody() && send() ? 0 : 1; }), 0);
        else
            QVERIFY(send());
        QVERIFY(!listener.WasContacted());
    }

    // A file that fails while its data is being sent: the message names it and the
    // send fails, the connection dropped without the end of the data or a goodbye,
    // so the server throws the partial message away.
    void attachmentFailsWhileSent_data() {
        QTest::addColumn<qint64>("cutTo");
        QTest::addColumn<int>("blocksSent");
        const auto block = qint64(CEncodedAttachment::kReadBlock);
        QTest::newRow("emptied") << qint64(0) << 0;
        QTest::newRow("cut in its second block") << block + 10 << 1;
    }
    void attachmentFailsWhileSent() {
        QFETCH(qint64, cutTo);
        QFETCH(int, blocksSent);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("big.bin"));
        std::string content(3 * CEncodedAttachment::kReadBlock, '\0');
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = char(i * 7 / 3);
        orvtest::WriteBytes(path, content);
        ScriptedServer server;
        server.GreetUpToData(1).ReadToClose().Start();
        CSendRequest request = Request(server.Port());
        request.attachments = {path};
        // Once the file has been opened and the server reached.
        bool cut = false;
        HookedProgress progress(std::string(composetext::kStatusSending),
                                [&path, cutTo, &cut] { cut = QFile::resize(path, cutTo); });
        Told told;
        QCOMPARE(RunSendJob(request, progress, told.Sink(), 0ms), SendOutcome::Failed);
        QVERIFY(cut);
        QCOMPARE(told.texts, (QStringList{Unreadable(path), Q(composetext::kSendFailed)}));

        const std::string received = server.Received();
        const std::string partStart = "filename=big.bin\r\n\r\n";
        const std::size_t data = received.find(partStart);
        QVERIFY(data != std::string::npos);
        std::string sent;
        AppendBase64Lines(std::string_view(content).substr(0, std::size_t(blocksSent) *
                                                                  CEncodedAttachment::kReadBlock),
                          sent);
        QVERIFY(received.substr(data + partStart.size()) == sent);
        QVERIFY(server.ScriptCompleted());
    }

    // Anything thrown on the sending thread ends the send, not the program: the user
    // is told, the job reports failure, and a connection in the middle of the data
    // is dropped, not left to say QUIT into the message text.
    void exceptionFailsTheSend_data() {
        QTest::addColumn<QString>("where"); // the status the exception comes at
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        const QString connecting = Q(composetext::kStatusConnecting);
        const QString data = QStringLiteral("Sending Attachments: ");
        QTest::newRow("memory runs out before connecting")
            << connecting << 0 << Q(composetext::kOutOfMemory);
        QTest::newRow("memory runs out in the data") << data << 0 << Q(composetext::kOutOfMemory);
        QTest::newRow("a library error in the data")
            << data << 1 << Unexpected(QStringLiteral("\n\n(disk on fire)"));
        QTest::newRow("something that is no exception class") << data << 2 << Unexpected(QString());
    }
    void exceptionFailsTheSend() {
        QFETCH(QString, where);
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        orvtest::WriteBytes(dir.filePath(QStringLiteral("a.bin")), std::string(100000, 'a'));
        ScriptedServer server;
        server.GreetUpToData(1).ReadToClose().Start();
        CSendRequest request = Request(server.Port());
        request.attachments = {dir.filePath(QStringLiteral("a.bin"))};
        HookedProgress progress(where.toStdString(), [kind] {
            if (kind == 0)
                throw std::bad_alloc();
            if (kind == 1)
                throw std::runtime_error("disk on fire");
            throw 42;
        });
        Told told;
        QCOMPARE(RunSendJob(request, progress, told.Sink(), 0ms), SendOutcome::Failed);
        QCOMPARE(told.texts, QStringList{expected});
        if (where == QStringLiteral("Sending Attachments: ")) {
            const std::string received = server.Received();
            QVERIFY(received.find("filename=a.bin\r\n\r\n") != std::string::npos);
            QVERIFY(received.find("\r\n.\r\n") == std::string::npos);
            QVERIFY(received.find("QUIT") == std::string::npos);
        }
    }

    // Memory so short that even telling the user fails: the send still just fails.
    void exceptionWhileTellingStillFails() {
        QuietListener listener;
        HookedProgress progress({}, [] { throw std::bad_alloc(); });
        int asked = 0;
        const CTellUser tell = [&asked](const std::string&) {
            ++asked;
            throw std::bad_alloc();
        };
        QCOMPARE(RunSendJob(Request(listener.Port()), progress, tell, 0ms), SendOutcome::Failed);
        QCOMPARE(asked, 1);
        QVERIFY(!listener.WasContacted());
    }

    // No server: only the advice, no empty box for a reply that never came.
    void cannotConnect() {
        QuietListener closed;
        const std::uint16_t port = closed.Port();
        closed.Close();
        RecordingProgress progress;
        Told told;
        QCOMPARE(RunSendJob(Request(port), progress, told.Sink(), 0ms), SendOutcome::Failed);
        QCOMPARE(told.texts, QStringList{Q(composetext::kCannotConnect)});
    }

    // A refusal at any step: the program's messages for it, the last one with the
    // server's own reply (every line of it) under it, so the user learns the reason.
    // How the server takes the goodbye after a refusal adds nothing.
    void refusalShowsTheServersReply_data() {
        QTest::addColumn<int>("step"); // 0 greeting, 1 MAIL, 2 RCPT, 3 DATA, 4 end of data
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("hangUp"); // after the refusal, instead of taking QUIT
        QTest::addColumn<QStringList>("messages");
        const QString said = Q(composetext::kServerSaid);
        const QString failed = Q(composetext::kSendFailed) + said;
        QTest::newRow("greeting 554")
            << 0 << QByteArray("554 5.3.2 not today\r\n") << false
            << QStringList{Q(composetext::kCannotConnect) + said + "554 5.3.2 not today"};
        QTest::newRow("greeting 554, then a hang-up")
            << 0 << QByteArray("554-busy\r\n554 come back later\r\n") << true
            << QStringList{Q(composetext::kCannotConnect) + said + "554-busy\n554 come back later"};
        QTest::newRow("MAIL greylisted")
            << 1 << QByteArray("451 4.7.1 greylisted, try again later\r\n") << false
            << QStringList{Q(mailtext::kFailedMailReply),
                           failed + "451 4.7.1 greylisted, try again later"};
        QTest::newRow("RCPT unknown, then a hang-up")
            << 2 << QByteArray("550 5.1.1 no such user\r\n") << true
            << QStringList{Q(mailtext::kFailedRcpt), failed + "550 5.1.1 no such user"};
        QTest::newRow("DATA refused")
            << 3 << QByteArray("554 5.5.1 no valid recipients\r\n") << false
            << QStringList{failed + "554 5.5.1 no valid recipients"};
        QTest::newRow("message too big")
            << 4 << QByteArray("552 5.3.4 too big\r\n") << false
            << QStringList{Q(mailtext::kFailedEndOfData), failed + "552 5.3.4 too big"};
    }
    void refusalShowsTheServersReply() {
        QFETCH(int, step);
        QFETCH(QByteArray, reply);
        QFETCH(bool, hangUp);
        QFETCH(QStringList, messages);
        ScriptedServer server;
        if (step > 0)
            server.Say("220 hi\r\n").ReadLine().Say("250 hello\r\n");
        const char* okReplies[] = {"", "250 ok\r\n", "250 ok\r\n", "354 go\r\n"};
        for (int i = 1; i < step; ++i)
            server.ReadLine().Say(okReplies[i]);
        if (step == 4)
            server.ReadData();
        else if (step > 0)
            server.ReadLine();
        server.Say(reply.toStdString());
        if (hangUp)
            server.Hangup();
        else
            server.ReadLine().Say("221 bye\r\n").ReadToClose();
        server.Start();
        RecordingProgress progress;
        Told told;
        QCOMPARE(RunSendJob(Request(server.Port()), progress, told.Sink(), 0ms),
                 SendOutcome::Failed);
        QCOMPARE(told.texts, messages);
        QVERIFY(server.ScriptCompleted());
    }

    // The same against a real server: a recipient it does not know.
    void realServerRefusesRecipient() {
        const std::size_t before = sink_.Messages().size();
        RecordingProgress progress;
        Told told;
        QCOMPARE(RunSendJob(Request(sink_.Port(), "Ann <ann@example.org>, Bob <bob@unknown.test>"),
                            progress, told.Sink(), 0ms),
                 SendOutcome::Failed);
        QCOMPARE(told.texts,
                 (QStringList{Q(mailtext::kFailedRcpt),
                              Q(composetext::kSendFailed) + Q(composetext::kServerSaid) +
                                  "550 5.1.1 <bob@unknown.test>: no such user here"}));
        QCOMPARE(sink_.Messages().size(), before);
    }

    // The server has answered 250 to the end of the data, so the mail is delivered:
    // whatever the goodbye does then (a refusal, a hang-up, silence cut short by the
    // user's Cancel), the send is reported as done, quietly.
    void deliveredDespiteFailingGoodbye_data() {
        QTest::addColumn<int>("goodbye"); // 0 refused, 1 hang-up, 2 silence and Cancel
        QTest::newRow("QUIT answered 500") << 0;
        QTest::newRow("hang-up after the 250") << 1;
        QTest::newRow("silence, then Cancel") << 2;
    }
    void deliveredDespiteFailingGoodbye() {
        QFETCH(int, goodbye);
        ScriptedServer server;
        server.GreetUpToData(1).ReadData().Say("250 queued as 12345\r\n");
        if (goodbye == 0)
            server.ReadLine().Say("500 what?\r\n").ReadToClose();
        else if (goodbye == 1)
            server.Hangup();
        else
            server.ReadLine().Stall().ReadToClose();
        server.Start();
        RecordingProgress progress;
        Told told;
        std::thread user([&] {
            if (goodbye != 2)
                return;
            while (!server.ReceivedSoFar().ends_with("QUIT\r\n"))
                std::this_thread::sleep_for(10ms);
            progress.Cancel();
        });
        const SendOutcome outcome = RunSendJob(Request(server.Port()), progress, told.Sink(), 0ms);
        user.join();
        server.Release();
        QCOMPARE(outcome, SendOutcome::Sent);
        QCOMPARE(told.texts, QStringList());
        QCOMPARE(progress.statuses.back(), Str(composetext::kStatusDone));
        QVERIFY(server.ScriptCompleted());
    }

    // Cancel pressed while the server still has to answer the end of the data: that
    // answer says whether the mail went, so it is awaited, and a 250 is a sent mail
    // (nothing claims it was cancelled, which would invite a second copy).
    void cancelAfterTheEndOfDataWaitsForTheAnswer() {
        ScriptedServer server;
        server.GreetUpToData(1).ReadData().Stall().Say("250 queued\r\n");
        server.ReadLine().Say("221 bye\r\n").ReadToClose().Start();
        RecordingProgress progress;
        Told told;
        std::thread user([&] {
            while (!server.ReceivedSoFar().ends_with("\r\n.\r\n"))
                std::this_thread::sleep_for(10ms);
            progress.Cancel();
            std::this_thread::sleep_for(200ms); // the link sees the Cancel while it waits
            server.Release();
        });
        const SendOutcome outcome = RunSendJob(Request(server.Port()), progress, told.Sink(), 0ms);
        user.join();
        QCOMPARE(outcome, SendOutcome::Sent);
        QCOMPARE(told.texts, QStringList());
    }

    // Cancel while the server keeps the client waiting at any step before the end of
    // the data: only the cancel message, no message about the wait it cut short.
    void cancelShowsOnlyTheCancelMessage_data() {
        // The reply withheld: 1 HELO, 2 MAIL, 3 RCPT, 4 DATA (the greeting is
        // cancelledWhileTheServerIsSilent's).
        QTest::addColumn<int>("step");
        QTest::newRow("HELO") << 1;
        QTest::newRow("MAIL") << 2;
        QTest::newRow("RCPT") << 3;
        QTest::newRow("DATA") << 4;
    }
    void cancelShowsOnlyTheCancelMessage() {
        QFETCH(int, step);
        const char* replies[] = {"220 hi\r\n", "250 hello\r\n", "250 ok\r\n", "250 ok\r\n"};
        ScriptedServer server;
        for (int i = 0; i < step; ++i) {
            if (i > 0)
                server.ReadLine();
            server.Say(replies[i]);
        }
        if (step > 0)
            server.ReadLine();
        server.Stall().ReadToClose().Start();
        const std::size_t lines = std::size_t(step);
        RecordingProgress progress;
        Told told;
        std::thread user([&] {
            const auto linesRead = [&server] {
                const std::string received = server.ReceivedSoFar();
                return std::size_t(std::count(received.begin(), received.end(), '\n'));
            };
            while (linesRead() < lines)
                std::this_thread::sleep_for(10ms);
            std::this_thread::sleep_for(100ms);
            progress.Cancel();
        });
        const SendOutcome outcome = RunSendJob(Request(server.Port()), progress, told.Sink(), 0ms);
        user.join();
        server.Release();
        QCOMPARE(outcome, SendOutcome::Cancelled);
        QCOMPARE(told.texts, QStringList{Q(composetext::kCanceled)});
        QVERIFY(server.Received().find("\r\n.\r\n") == std::string::npos);
    }

    // Cancelled in the attachment data: the server never gets the end of the data,
    // no goodbye is said, and the user is told it was cancelled.
    void cancelledDuringAttachmentData() {
        QTemporaryDir dir;
        orvtest::WriteBytes(dir.filePath("big.bin"), std::string(100000, 'x'));
        CSendRequest request = Request(0);
        request.attachments = {dir.filePath("big.bin")};
        ScriptedServer server;
        server.GreetUpToData(1).ReadToClose().Start();
        request.port = server.Port();
        RecordingProgress progress(4); // 0, 32, 64, then the first chunk
        Told told;
        QCOMPARE(RunSendJob(request, progress, told.Sink(), 0ms), SendOutcome::Cancelled);
        QCOMPARE(told.texts, QStringList{Q(composetext::kCanceled)});
        const std::string received = server.Received();
        QVERIFY(received.find("\r\n.\r\n") == std::string::npos);
        QVERIFY(received.find("\r\nQUIT\r\n") == std::string::npos);
        QVERIFY(SawStatus(progress, "Sending Attachments: "));
    }

    // A server that takes the connection and never says a word: Cancel ends the wait
    // for its greeting at once instead of leaving the user to the idle timeout.
    void cancelledWhileTheServerIsSilent() {
        QuietListener silent;
        RecordingProgress progress;
        Told told;
        std::thread user([&progress] {
            std::this_thread::sleep_for(300ms);
            progress.Cancel();
        });
        const auto start = std::chrono::steady_clock::now();
        const SendOutcome done = RunSendJob(Request(silent.Port()), progress, told.Sink(), 0ms);
        const auto took = std::chrono::steady_clock::now() - start;
        user.join();
        QCOMPARE(done, SendOutcome::Cancelled);
        QCOMPARE(told.texts, QStringList{Q(composetext::kCanceled)});
        QVERIFY(took < CSmtpLink::kDefaultIdleTimeout / 4);
    }

    // Cancel pressed while the window was still starting: nothing goes out at all.
    void cancelledBeforeConnecting() {
        QuietListener listener;
        RecordingProgress progress;
        progress.Cancel();
        Told told;
        QCOMPARE(RunSendJob(Request(listener.Port()), progress, told.Sink(), 0ms),
                 SendOutcome::Cancelled);
        QCOMPARE(told.texts, QStringList{Q(composetext::kCanceled)});
        QVERIFY(!listener.WasContacted());
    }
};

QTEST_GUILESS_MAIN(TestSendJob)
#include "tst_sendjob.moc"
