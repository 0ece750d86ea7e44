#include "FixedClock.h"
#include "RecordingProgress.h"
#include "ScriptedServer.h"
#include "TestFiles.h"
#include "mail/Base64.h"
#include "mail/MailMessages.h"
#include "mail/OutgoingMail.h"
#include "mail/SmtpLink.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using orvtest::DescribeDifference;
using namespace std::chrono_literals;

namespace {

using Messages = std::vector<std::string>;

std::string Str(std::string_view text) {
    return std::string(text);
}

// A link as the tests use it: no pause before the greeting, a short idle time.
std::unique_ptr<CSmtpLink> MakeLink(std::chrono::milliseconds idle = 10s) {
    auto link = std::make_unique<CSmtpLink>();
    link->SetGreetingDelay(0ms);
    link->SetIdleTimeout(idle);
    return link;
}

std::unique_ptr<COutgoingMail> MakeMail(const std::string& recipients,
                                        std::vector<std::string> attachments = {}) {
    auto mail = std::make_unique<COutgoingMail>();
    mail->SetFrom(CMailbox("Me", "me@x.org"));
    mail->AddRecipientsFromList(recipients);
    mail->SetSubject("Hi");
    mail->SetBody(".hi\nthere");
    mail->SetDate(orvtest::FixedClock::kMoment);
    mail->SetMessageId("fixed.orvanta@x.org");
    for (std::size_t i = 0; i < attachments.size(); ++i) {
        auto attachment = std::make_unique<CEncodedAttachment>();
        attachment->SetEncoded(i == 0 ? "a.txt" : "file" + std::to_string(i) + ".bin",
                               attachments[i]);
        mail->AddAttachment(std::move(attachment));
    }
    return mail;
}

// Our host name differs from machine to machine; its form does not.
std::string HostMasked(const std::string& received) {
    QString text = QString::fromLatin1(received.data(), qsizetype(received.size()));
    text.replace(QRegularExpression(QStringLiteral("^HELO [^ \\r\\n]+\\r\\n")),
                 QStringLiteral("HELO <host>\r\n"));
    return text.toLatin1().toStdString();
}

enum class Delivery { Whole, ByLine, InPieces };

// Says a reply the way the row asks: at once, one line per read, or in pieces cut
// inside the code, inside the text and between CR and LF, each in a read of its own.
void SayReply(ScriptedServer& server, const std::string& reply, Delivery how) {
    std::vector<std::size_t> cuts;
    if (how == Delivery::ByLine) {
        for (std::size_t at = reply.find("\r\n"); at != std::string::npos;
             at = reply.find("\r\n", at + 2))
            cuts.push_back(at + 2);
    } else if (how == Delivery::InPieces) {
        cuts = {2, reply.size() / 2, reply.size() - 1, reply.size()};
    } else {
        cuts = {reply.size()};
    }
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        server.Say(reply.substr(from, cut - from));
        if (how != Delivery::Whole)
            server.Pause(30);
        from = cut;
    }
}

std::string Reply(int code, bool multiLine) {
    const std::string number = std::to_string(code);
    if (!multiLine)
        return number + " ok\r\n";
    return number + "-first line\r\n" + number + "-second line\r\n" + number + " last line\r\n";
}

constexpr const char* kConversationStart = "HELO <host>\r\n"
                                           "MAIL FROM:<me@x.org>\r\n"
                                           "RCPT TO:<ann@x.org>\r\n"
                                           "RCPT TO:<bob@x.org>\r\n"
                                           "DATA\r\n"
                                           "From: Me <me@x.org>\r\n"
                                           "To: Ann  <ann@x.org>,bob@x.org\r\n"
                                           "Subject: Hi\r\n"
                                           "Date: Wed, 16 Dec 2026 10:20:30 +0000\r\n"
                                           "Message-ID: <fixed.orvanta@x.org>\r\n"
                                           "X-Mailer: Orvanta Email v2.1\r\n";

std::uint16_t UnusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

} // namespace

class TestMailConversation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { orvtest::UseUtc(); }

    // The whole conversation, byte for byte, however the server's replies arrive:
    // each reply must be read whole (continuation lines included) and only then
    // compared, or the next command meets the rest of the last reply.
    void conversation_data() {
        QTest::addColumn<bool>("multiLine");
        QTest::addColumn<int>("delivery");
        QTest::addColumn<bool>("attachment");
        QTest::newRow("one-line replies, no attachment") << false << int(Delivery::Whole) << false;
        QTest::newRow("one-line replies in pieces") << false << int(Delivery::InPieces) << true;
        QTest::newRow("multi-line replies in one read") << true << int(Delivery::Whole) << true;
        QTest::newRow("multi-line replies, a line per read")
            << true << int(Delivery::ByLine) << true;
        QTest::newRow("multi-line replies in pieces") << true << int(Delivery::InPieces) << false;
    }

    void conversation() {
        QFETCH(bool, multiLine);
        QFETCH(int, delivery);
        QFETCH(bool, attachment);
        const auto how = Delivery(delivery);
        ScriptedServer server;
        SayReply(server, Reply(220, multiLine), how);
        for (const int code : {250, 250, 250, 250, 354}) {
            server.ReadLine();
            SayReply(server, Reply(code, multiLine), how);
        }
        server.ReadData();
        SayReply(server, Reply(250, multiLine), how);
        server.ReadLine();
        SayReply(server, Reply(221, multiLine), how);
        server.ReadToClose().Start();

        auto mail =
            MakeMail("Ann <ann@x.org>,bob@x.org",
                     attachment ? std::vector<std::string>{"abc"} : std::vector<std::string>{});
        auto link = MakeLink();
        RecordingProgress progress;
        QVERIFY(link->OpenSession("127.0.0.1", server.Port()));
        QVERIFY(link->InSession());
        QVERIFY(link->Deliver(*mail, progress));
        QVERIFY(link->CloseSession());
        QVERIFY(!link->InSession());
        QCOMPARE(link->Messages(), Messages{});
        QCOMPARE(link->LastReplyText(), std::string());
        QCOMPARE(link->LastReplyCode(), std::optional<int>(221));

        std::string expected = kConversationStart;
        if (attachment)
            expected += "MIME-Version: 1.0\r\n"
                        "Content-type: multipart/mixed; boundary=\"#BOUNDARY#\"\r\n"
                        "\r\n"
                        "\r\n--#BOUNDARY#\r\n"
                        "Content-Type: text/plain; charset=us-ascii\r\n"
                        "Content-Transfer-Encoding: quoted-printable\r\n"
                        "\r\n"
                        "..hi\r\nthere"
                        "\r\n\r\n--#BOUNDARY#\r\n"
                        "Content-Type: application/octet-stream; name=a.txt\r\n"
                        "Content-Transfer-Encoding: base64\r\n"
                        "Content-Disposition: attachment; filename=a.txt\r\n"
                        "\r\n"
                        "YWJj\r\n"
                        "\r\n--#BOUNDARY#--";
        else
            expected += "\r\n..hi\r\nthere";
        expected += "\r\n.\r\nQUIT\r\n";
        COMPARE_BYTES(HostMasked(server.Received()), expected);
        QVERIFY(server.ScriptCompleted());
    }

    // A refusal at each step: the step's own message (exactly the program's text),
    // the full reply kept for the user, nothing written after the refused command
    // but QUIT, and the server's 221 to it still read.
    void refusal_data() {
        QTest::addColumn<int>("step"); // 0 greeting, 1 HELO, 2 MAIL, 3 and 4 RCPT, 5 DATA, 6 end
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QByteArray>("lastCommand");
        QTest::newRow("greeting not 220")
            << 0 << QByteArray("554 no service here\r\n") << QStringList{} << QByteArray();
        QTest::newRow("multi-line greeting ending in refusal")
            << 0 << QByteArray("220-welcome\r\n554 but not you\r\n") << QStringList{}
            << QByteArray();
        QTest::newRow("HELO refused")
            << 1 << QByteArray("501 who are you\r\n") << QStringList{} << QByteArray("HELO <host>");
        QTest::newRow("sender refused")
            << 2 << QByteArray("550 sender refused\r\n")
            << QStringList{QString::fromLatin1(mailtext::kFailedMailReply)}
            << QByteArray("MAIL FROM:<me@x.org>");
        QTest::newRow("first recipient refused")
            << 3 << QByteArray("550 no such user\r\n")
            << QStringList{QString::fromLatin1(mailtext::kFailedRcpt)}
            << QByteArray("RCPT TO:<ann@x.org>");
        QTest::newRow("empty address refused")
            << 4 << QByteArray("501-bad address\r\n501 syntax: RCPT TO:<address>\r\n")
            << QStringList{QString::fromLatin1(mailtext::kFailedRcpt)} << QByteArray("RCPT TO:<>");
        QTest::newRow("DATA refused, no message of its own")
            << 5 << QByteArray("554 no valid recipients\r\n") << QStringList{}
            << QByteArray("DATA");
        QTest::newRow("message refused at its end")
            << 6 << QByteArray("552 too big\r\n")
            << QStringList{QString::fromLatin1(mailtext::kFailedEndOfData)} << QByteArray(".");
        QTest::newRow("reply without a code")
            << 2 << QByteArray("what?\r\n")
            << QStringList{QString::fromLatin1(mailtext::kFailedMailReply)}
            << QByteArray("MAIL FROM:<me@x.org>");
    }

    void refusal() {
        QFETCH(int, step);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, messages);
        QFETCH(QByteArray, lastCommand);
        const int okCodes[] = {220, 250, 250, 250, 250, 354, 250};
        ScriptedServer server;
        for (int i = 0; i <= step; ++i) {
            if (i == 6)
                server.ReadData();
            else if (i > 0)
                server.ReadLine();
            server.Say(i == step ? reply.toStdString() : std::to_string(okCodes[i]) + " ok\r\n");
        }
        server.ReadLine().Say("221 bye\r\n").ReadToClose().Start();

        auto mail = MakeMail("Ann <ann@x.org>");
        // The list never yields an empty address; the link still writes what it gets.
        mail->AddRecipient(CMailbox("", ""));
        auto link = MakeLink();
        RecordingProgress progress;
        const bool opened = link->OpenSession("127.0.0.1", server.Port());
        QCOMPARE(opened, step > 1);
        if (opened) {
            QVERIFY(!link->Deliver(*mail, progress));
            QVERIFY(link->InSession());
            QVERIFY(link->CloseSession());
        }
        QVERIFY(!link->InSession());
        QStringList told;
        for (const std::string& message : link->Messages())
            told << QString::fromStdString(message);
        QCOMPARE(told, messages);
        std::string expectedReply = reply.toStdString();
        expectedReply.resize(expectedReply.size() - 2);
        QCOMPARE(link->LastReplyText(), expectedReply);
        QCOMPARE(link->RefusalText(), expectedReply);
        QVERIFY(!link->MessageAccepted());

        // The refused command is the last one before QUIT.
        const std::string received = HostMasked(server.Received());
        QVERIFY(server.ScriptCompleted());
        std::string tail = "QUIT\r\n";
        if (!lastCommand.isEmpty())
            tail = lastCommand.toStdString() + "\r\n" + tail;
        else
            QCOMPARE(received, tail);
        QVERIFY2(received.size() >= tail.size() &&
                     received.compare(received.size() - tail.size(), tail.size(), tail) == 0,
                 received.c_str());
        if (step < 6)
            QVERIFY(received.find("DATA\r\nFrom:") == std::string::npos);
    }

    // Once the server has taken the mail, the goodbye is said, but how it goes is
    // nobody's concern: refused, hung up on or met with silence, nothing is told.
    void quietGoodbyeAfterDelivery_data() {
        QTest::addColumn<int>("goodbye"); // 0 acknowledged, 1 refused, 2 hang-up, 3 silence
        QTest::newRow("acknowledged") << 0;
        QTest::newRow("refused") << 1;
        QTest::newRow("hang-up") << 2;
        QTest::newRow("silence") << 3;
    }
    void quietGoodbyeAfterDelivery() {
        QFETCH(int, goodbye);
        ScriptedServer server;
        server.Say("220 hi\r\n").ReadLine().Say("250 hi\r\n").ReadLine().Say("250 ok\r\n");
        server.ReadLine().Say("250 ok\r\n").ReadLine().Say("354 go\r\n").ReadData();
        server.Say("250 queued\r\n");
        if (goodbye == 0)
            server.ReadLine().Say("221 bye\r\n").ReadToClose();
        else if (goodbye == 1)
            server.ReadLine().Say("500 what?\r\n").ReadToClose();
        else if (goodbye == 2)
            server.Hangup();
        else
            server.ReadToClose();
        server.Start();
        auto link = MakeLink(500ms);
        auto mail = MakeMail("ann@x.org");
        RecordingProgress progress;
        QVERIFY(link->OpenSession("127.0.0.1", server.Port()));
        QVERIFY(link->Deliver(*mail, progress));
        QVERIFY(link->MessageAccepted());
        link->CloseQuietly();
        QVERIFY(!link->InSession());
        QCOMPARE(link->Messages(), Messages{});
        QVERIFY(server.ScriptCompleted());
    }

    // A server that accepts the connection and never says a word: the greeting
    // times out, and so does the QUIT that follows it.
    void silentServerTimesOut() {
        ScriptedServer server;
        server.ReadToClose().Start();
        auto link = MakeLink(1000ms);
        QVERIFY(!link->OpenSession("127.0.0.1", server.Port()));
        QVERIFY(!link->InSession());
        QCOMPARE(link->Messages(), (Messages{Str(mailtext::kTimedOut), Str(mailtext::kTimedOut)}));
        QCOMPARE(server.Received(), std::string("QUIT\r\n"));
    }

    // The idle time restarts with every byte: a slow reply that keeps coming is not
    // cut off, and what arrived before the silence is kept for the user. Each pause
    // is a fifth of the idle time, so a slow machine (the sanitizers on two cores)
    // has two seconds to spare on each; together they outlast it whatever the speed.
    void idleTimeIsNotTotalTime() {
        constexpr auto kIdle = 2500ms;
        constexpr int kPause = 500;
        ScriptedServer server;
        server.Say("220 ");
        for (const char* piece : {"so ", "slow ", "but ", "always ", "steady"})
            server.Pause(kPause).Say(piece);
        server.Pause(kPause).Say("\r\n");
        server.ReadLine().Say("250 hi\r\n").ReadLine().Say("25").ReadToClose().Start();
        auto link = MakeLink(kIdle);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(link->OpenSession("127.0.0.1", server.Port()));
        // The whole greeting took longer than the idle time.
        QVERIFY(clock.elapsed() >= 6 * kPause);
        QVERIFY(6 * kPause > kIdle.count());
        QVERIFY(!link->CloseSession());
        QCOMPARE(link->LastReplyText(), std::string("25"));
        QCOMPARE(link->Messages(), Messages{Str(mailtext::kTimedOut)});
    }

    void silenceAfterTheMessageTimesOut() {
        ScriptedServer server;
        server.Say("220 hi\r\n").ReadLine().Say("250 hi\r\n").ReadLine().Say("250 ok\r\n");
        server.ReadLine().Say("250 ok\r\n").ReadLine().Say("354 go\r\n").ReadData();
        server.ReadToClose().Start();
        auto link = MakeLink(1000ms);
        auto mail = MakeMail("ann@x.org", {"abc"});
        RecordingProgress progress;
        QVERIFY(link->OpenSession("127.0.0.1", server.Port()));
        QVERIFY(!link->Deliver(*mail, progress));
        QCOMPARE(link->Messages(),
                 (Messages{Str(mailtext::kTimedOut), Str(mailtext::kFailedEndOfData)}));
    }

    // A server that stops taking the data: the writes stall, and the idle time ends
    // them as it ends a silent reply, instead of blocking for ever. The message is
    // never finished, and no QUIT lands in its text.
    void serverThatStopsReadingTimesOut() {
        ScriptedServer server;
        server.Say("220 hi\r\n").ReadLine().Say("250 hi\r\n").ReadLine().Say("250 ok\r\n");
        server.ReadLine().Say("250 ok\r\n").ReadLine().Say("354 go\r\n").Stall().ReadToClose();
        server.Start();
        auto link = MakeLink(1000ms);
        // Far more than the socket buffers on both sides hold.
        auto mail = MakeMail("ann@x.org", {std::string(12 << 20, 'x')});
        RecordingProgress progress;
        QVERIFY(link->OpenSession("127.0.0.1", server.Port()));
        QVERIFY(!link->Deliver(*mail, progress));
        QCOMPARE(link->Messages(), Messages{Str(mailtext::kTimedOut)});
        QVERIFY(!link->InSession());
        QVERIFY(!link->CloseSession());
        server.Release();
        const std::string received = server.Received();
        QVERIFY(received.find("\r\n.\r\n") == std::string::npos);
        QVERIFY(received.find("QUIT") == std::string::npos);
    }

    // A server that hangs up is told at once, not after the idle time, and is not
    // asked to QUIT.
    void serverThatHangsUpIsToldAtOnce() {
        ScriptedServer server;
        server.Say("220 hi\r\n").ReadLine().Hangup().Start();
        auto link = MakeLink(60s);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!link->OpenSession("127.0.0.1", server.Port()));
        QVERIFY(clock.elapsed() < 30000);
        QCOMPARE(link->Messages(), Messages{Str(mailtext::kPeerClosed)});
        QVERIFY(server.Received().rfind("HELO ", 0) == 0);
        QVERIFY(server.Received().find("QUIT") == std::string::npos);
    }

    // Hanging up in the middle of the data: the write fails (no SIGPIPE ends the
    // program) and delivery reports it.
    void serverThatHangsUpDuringDataFailsDelivery() {
        ScriptedServer server;
        server.Say("220 hi\r\n").ReadLine().Say("250 hi\r\n").ReadLine().Say("250 ok\r\n");
        server.ReadLine().Say("250 ok\r\n").ReadLine().Say("354 go\r\n").Hangup().Start();
        auto link = MakeLink(60s);
        auto mail = MakeMail("ann@x.org", {std::string(8 << 20, 'y')});
        RecordingProgress progress;
        QVERIFY(link->OpenSession("127.0.0.1", server.Port()));
        QVERIFY(!link->Deliver(*mail, progress));
        QVERIFY(!link->Messages().empty());
        QVERIFY(!link->InSession());
    }

    // Cancel in the middle of the first of two attachments: that chunk is the last
    // thing written; no closing delimiter, no end-of-data line, no QUIT, so the
    // server throws the message away. For the sending window this is a success.
    void cancelDuringAttachmentDropsTheMessage() {
        ScriptedServer server;
        server.Say("220 hi\r\n").ReadLine().Say("250 hi\r\n").ReadLine().Say("250 ok\r\n");
        server.ReadLine().Say("250 ok\r\n").ReadLine().Say("354 go\r\n").ReadToClose().Start();
        const std::string first(10000, 'f');
        auto mail = MakeMail("ann@x.org", {first, std::string(10000, 's')});
        const std::string encoded = EncodeBase64Lines(first);
        auto link = MakeLink();
        RecordingProgress progress(1); // the user cancels at the first report
        QVERIFY(link->OpenSession("127.0.0.1", server.Port()));
        QVERIFY(link->Deliver(*mail, progress));
        QVERIFY(!link->InSession());
        QVERIFY(!link->CloseSession());
        QCOMPARE(link->Messages(), Messages{});

        const std::string received = server.Received();
        const std::string tail = "Content-Disposition: attachment; filename=a.txt\r\n\r\n" +
                                 encoded.substr(0, CSmtpLink::kChunkSize);
        QVERIFY2(received.size() > tail.size() &&
                     received.compare(received.size() - tail.size(), tail.size(), tail) == 0,
                 qPrintable(QString::fromStdString(received.substr(received.size() - 100))));
        // 2048 of 13688 bytes: the bar truncates to 14, the status rounds to 15.
        QCOMPARE(encoded.size(), std::size_t(13688));
        QCOMPARE(progress.positions, std::vector<int>{14});
        QCOMPARE(progress.statuses, std::vector<std::string>{"Sending Attachments: 15%"});
    }

    // Attachment data goes out in chunks of 2048 bytes, each reported; every
    // attachment counts from 0 to 100 of its own. Headers are not reported.
    void progressPerChunk() {
        ScriptedServer server;
        server.Say("220 hi\r\n").AcceptMail(1).Start();
        auto mail = MakeMail("ann@x.org", {std::string(5000, 'a'), std::string(10, 'b')});
        QCOMPARE(EncodedBase64Size(5000), std::size_t(6844)); // four chunks
        auto link = MakeLink();
        RecordingProgress progress;
        QVERIFY(link->OpenSession("127.0.0.1", server.Port()));
        QVERIFY(link->Deliver(*mail, progress));
        QCOMPARE(progress.positions, (std::vector<int>{29, 59, 89, 100, 100}));
        QCOMPARE(progress.statuses,
                 (std::vector<std::string>{"Sending Attachments: 30%", "Sending Attachments: 60%",
                                           "Sending Attachments: 90%", "Sending Attachments: 100%",
                                           "Sending Attachments: 100%"}));
        // Written encoded buffers are let go.
        QCOMPARE(mail->Attachment(0).EncodedLength(), std::size_t(0));
        QVERIFY(link->CloseSession());
        const std::string received = server.Received();
        QVERIFY(received.find(EncodeBase64Lines(std::string(5000, 'a'))) != std::string::npos);
        QVERIFY(server.ScriptCompleted());
    }

    // A control byte in an address never reaches the wire: the mail is refused before
    // MAIL FROM with a message that shows the culprit.
    void controlBytesNeverReachTheWire() {
        ScriptedServer server;
        server.Say("220 hi\r\n").ReadLine().Say("250 hi\r\n").ReadLine().Say("221 bye\r\n");
        server.ReadToClose().Start();
        auto mail = MakeMail("Ann <ann@x.org\r\nRCPT TO:eve@x.org>");
        QVERIFY(mail->FindWireProblem());
        auto link = MakeLink();
        RecordingProgress progress;
        QVERIFY(link->OpenSession("127.0.0.1", server.Port()));
        QVERIFY(!link->Deliver(*mail, progress));
        QCOMPARE(link->Messages(), Messages{*mail->FindWireProblem()});
        QVERIFY(link->CloseSession());
        COMPARE_BYTES(HostMasked(server.Received()), std::string("HELO <host>\r\nQUIT\r\n"));
    }

    void connectFailures_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("listening");
        QTest::newRow("nobody listening") << QStringLiteral("127.0.0.1") << false;
        QTest::newRow("name that does not resolve")
            << QStringLiteral("no-such-host.invalid") << false;
        QTest::newRow("no server given") << QString() << false;
    }

    void connectFailures() {
        QFETCH(QString, server);
        auto link = MakeLink(5s);
        QVERIFY(!link->OpenSession(server.toStdString(), UnusedPort()));
        QVERIFY(!link->InSession());
        QCOMPARE(link->Messages(), Messages{});
        QCOMPARE(link->LastReplyText(), std::string());
        QVERIFY(!link->CloseSession());
    }

    // A link dropped while in session still says QUIT.
    void destroyingAnOpenLinkSaysQuit() {
        ScriptedServer server;
        server.Say("220 hi\r\n").ReadLine().Say("250 hi\r\n").ReadLine().Say("221 bye\r\n");
        server.ReadToClose().Start();
        {
            auto link = MakeLink();
            QVERIFY(link->OpenSession("127.0.0.1", server.Port()));
        }
        COMPARE_BYTES(HostMasked(server.Received()), std::string("HELO <host>\r\nQUIT\r\n"));
        QVERIFY(server.ScriptCompleted());
    }

    // What the user is told also goes to the sink at once, in the same order.
    void messagesReachTheSinkAsTheyArise() {
        ScriptedServer server;
        server.ReadToClose().Start();
        auto link = MakeLink(1000ms);
        Messages seen;
        link->SetMessageSink([&seen](const std::string& text) { seen.push_back(text); });
        QVERIFY(!link->OpenSession("127.0.0.1", server.Port()));
        QCOMPARE(seen, link->Messages());
        QCOMPARE(link->TakeMessages(), seen);
        QVERIFY(link->Messages().empty());
    }
};

QTEST_GUILESS_MAIN(TestMailConversation)
#include "tst_mailconversation.moc"
