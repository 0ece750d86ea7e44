#include "FixedClock.h"
#include "RecordingProgress.h"
#include "SmtpSink.h"
#include "TestFiles.h"
#include "mail/EncodedAttachment.h"
#include "mail/OutgoingMail.h"
#include "mail/SmtpLink.h"
#include "mail/WireText.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using orvtest::DescribeDifference;
using namespace std::chrono_literals;

namespace {

std::string RandomBytes(int size, quint32 seed) {
    QRandomGenerator random(seed);
    std::string bytes;
    bytes.reserve(std::size_t(size));
    for (int i = 0; i < size; ++i)
        bytes += char(i < 256 ? i : int(random.bounded(256))); // every byte value, then noise
    return bytes;
}

// A body with what trips up encoders and SMTP: dot lines, lone LFs from a text
// widget, lines far longer than 76, trailing blanks, "=" and non-ASCII bytes.
std::string TrickyBody() {
    std::string body = ".starts with a dot\r\n"
                       ".\r\n"
                       "..\r\n"
                       "lone line feeds\nfrom a widget\n"
                       "equals = sign, tab\there, trailing blank \r\n"
                       "caf\xc3\xa9 na\xc3\xafve \xe2\x82\xac 100\r\n";
    body += std::string(200, 'x') + "\r\n";
    for (int i = 0; i < 40; ++i)
        body += "word" + std::to_string(i) + (i % 7 == 6 ? ". " : " ");
    body += "\r\n\r\n\r\n-- \r\nsignature";
    return body;
}

} // namespace

class TestMailDelivery : public QObject {
    Q_OBJECT

    SmtpSink sink_;

    std::unique_ptr<CSmtpLink> Link() const {
        auto link = std::make_unique<CSmtpLink>();
        link->SetGreetingDelay(0ms);
        return link;
    }

    // Delivers one mail the way the sending window does, and gives what the server
    // stored for it.
    bool Send(COutgoingMail& mail, SmtpSink::Message& stored, CSmtpLink& link) {
        const std::size_t before = sink_.Messages().size();
        RecordingProgress progress;
        if (!link.OpenSession("127.0.0.1", sink_.Port()) || !link.Deliver(mail, progress) ||
            !link.CloseSession())
            return false;
        const auto messages = sink_.Messages();
        if (messages.size() != before + 1)
            return false;
        stored = messages.back();
        return true;
    }

private slots:
    void initTestCase() {
        orvtest::UseUtc();
        const QString error = sink_.Start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // No attachments: no MIME lines at all, the body exactly as typed (line ends
    // made CR LF, dots unstuffed by the server), the envelope and the To header in
    // the form the compose window builds them. The default pause before the
    // greeting and a host name that needs a lookup, as in real use.
    void plainMessage() {
        COutgoingMail mail;
        mail.SetFrom(CMailbox("Me", "me@example.org"));
        mail.AddRecipientsFromList("Ann Smith <ann@example.org>, Bob Jones <bob@example.org>");
        mail.SetSubject("Plain \xc3\xa9t\xc3\xa9");
        mail.SetBody(TrickyBody());
        mail.SetDate(orvtest::FixedClock::kMoment);
        mail.SetMessageId("plain.orvanta@example.org");

        const std::size_t before = sink_.Messages().size();
        CSmtpLink link;
        RecordingProgress progress;
        QVERIFY(link.OpenSession("127.0.0.1", sink_.Port()));
        QVERIFY(link.Deliver(mail, progress));
        QVERIFY(link.CloseSession());
        QCOMPARE(link.Messages(), std::vector<std::string>{});
        QVERIFY(progress.positions.empty());
        const auto messages = sink_.Messages();
        QCOMPARE(messages.size(), before + 1);
        const SmtpSink::Message& stored = messages.back();

        QCOMPARE(stored.mailFrom, QStringLiteral("me@example.org"));
        QCOMPARE(stored.rcptTos, (QStringList{QStringLiteral("ann@example.org"),
                                              QStringLiteral("bob@example.org")}));
        QVERIFY(!stored.multipart);
        // Text beyond ASCII: the subject as an encoded word, the body declared as
        // UTF-8 and sent quoted-printable, which a mail reader decodes to the body.
        const std::string header =
            "From: Me <me@example.org>\r\n"
            "To: Ann Smith  <ann@example.org>, Bob Jones  <bob@example.org>\r\n"
            "Subject: =?utf-8?B?UGxhaW4gw6l0w6k=?=\r\n"
            "Date: Wed, 16 Dec 2026 10:20:30 +0000\r\n"
            "Message-ID: <plain.orvanta@example.org>\r\n"
            "X-Mailer: Orvanta Email v2.1\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=utf-8\r\n"
            "Content-Transfer-Encoding: quoted-printable\r\n"
            "\r\n";
        const std::string& raw = stored.raw;
        COMPARE_BYTES(raw.substr(0, header.size()), header);
        QCOMPARE(stored.parts.size(), std::size_t(1));
        COMPARE_BYTES(stored.parts[0].payload, NormalizeLineEnds(TrickyBody()) + "\r\n");
    }

    // An ASCII message keeps its classic form: no MIME lines, the body as typed.
    void plainAsciiMessage() {
        COutgoingMail mail;
        mail.SetFrom(CMailbox("Me", "me@example.org"));
        mail.AddRecipientsFromList("Ann <ann@example.org>");
        mail.SetSubject("Plain");
        mail.SetBody(".dot\r\nline\n");
        mail.SetDate(orvtest::FixedClock::kMoment);
        mail.SetMessageId("ascii.orvanta@example.org");
        CSmtpLink link;
        RecordingProgress progress;
        const std::size_t before = sink_.Messages().size();
        QVERIFY(link.OpenSession("127.0.0.1", sink_.Port()));
        QVERIFY(link.Deliver(mail, progress));
        QVERIFY(link.CloseSession());
        const auto messages = sink_.Messages();
        QCOMPARE(messages.size(), before + 1);
        COMPARE_BYTES(messages.back().raw, std::string("From: Me <me@example.org>\r\n"
                                                       "To: Ann  <ann@example.org>\r\n"
                                                       "Subject: Plain\r\n"
                                                       "Date: Wed, 16 Dec 2026 10:20:30 +0000\r\n"
                                                       "Message-ID: <ascii.orvanta@example.org>\r\n"
                                                       "X-Mailer: Orvanta Email v2.1\r\n"
                                                       "\r\n"
                                                       ".dot\r\nline\r\n\r\n"));
    }

    // Attachments of awkward sizes and names, and the tricky body as the text part:
    // Python's email package must find a clean multipart message whose decoded text
    // is the body and whose decoded attachments are the files.
    void attachmentsArriveIntact() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Every name arrives whole, as the reader reads it: blanks, ";", quotes and
        // text beyond ASCII included (the last one's Content-Type name is an encoded
        // word, which this reader leaves as it is).
        struct File {
            QString name;
            std::string content;
            QString typeName;
        };
        const std::vector<File> files = {
            {QStringLiteral("photo.jpg"), RandomBytes(70001, 7), QStringLiteral("photo.jpg")},
            {QStringLiteral("empty.txt"), {}, QStringLiteral("empty.txt")},
            {QStringLiteral("quarterly report.doc"), RandomBytes(57, 8),
             QStringLiteral("quarterly report.doc")},
            {QStringLiteral("minutes.html"), RandomBytes(58, 9), QStringLiteral("minutes.html")},
            {QStringLiteral("my cv; \"final\".pdf"), RandomBytes(60, 11),
             QStringLiteral("my cv; \"final\".pdf")},
            {QString::fromUtf8("Notiz ä lang.txt"), RandomBytes(59, 10),
             QStringLiteral("=?utf-8?B?Tm90aXogw6QgbGFuZy50eHQ=?=")},
        };
        COutgoingMail mail;
        mail.SetFrom(CMailbox("Zo\xc3\xab Tester", "me@example.org"));
        mail.AddRecipientsFromList("\"M\xc3\xbcller, J\xc3\xb6rg\" <ann@example.org>");
        mail.SetSubject("With files");
        mail.SetBody(TrickyBody());
        for (const File& file : files) {
            orvtest::WriteBytes(dir.filePath(file.name), file.content);
            auto attachment = std::make_unique<CEncodedAttachment>();
            QVERIFY(attachment->LoadFromFile(dir.filePath(file.name)));
            mail.AddAttachment(std::move(attachment));
        }

        auto link = Link();
        SmtpSink::Message stored;
        QVERIFY(Send(mail, stored, *link));
        QVERIFY(stored.raw.find("\r\nMIME-Version: 1.0\r\n"
                                "Content-type: multipart/mixed; boundary=\"#BOUNDARY#\"\r\n\r\n") !=
                std::string::npos);
        QVERIFY(stored.multipart);
        // Names beyond ASCII as encoded words, the text part in its real charset.
        QVERIFY(
            stored.raw.starts_with("From: =?utf-8?B?Wm/DqyBUZXN0ZXI=?= <me@example.org>\r\n"
                                   "To: =?utf-8?B?TcO8bGxlciwgSsO2cmc=?= <ann@example.org>\r\n"));
        QVERIFY(stored.raw.find("Content-Type: text/plain; charset=utf-8\r\n") !=
                std::string::npos);
        QCOMPARE(stored.boundary, QStringLiteral("#BOUNDARY#"));
        QCOMPARE(stored.defects, QStringList());
        QCOMPARE(stored.parts.size(), files.size() + 1);

        const SmtpSink::Part& text = stored.parts[0];
        QCOMPARE(text.contentType, QStringLiteral("text/plain"));
        QCOMPARE(text.encoding, QStringLiteral("quoted-printable"));
        // The line break before the next delimiter belongs to the text part.
        COMPARE_BYTES(text.payload, NormalizeLineEnds(TrickyBody()) + "\r\n");
        for (std::size_t i = 0; i < files.size(); ++i) {
            const SmtpSink::Part& part = stored.parts[i + 1];
            QCOMPARE(part.contentType, QStringLiteral("application/octet-stream"));
            QCOMPARE(part.encoding, QStringLiteral("base64"));
            QCOMPARE(part.fileName, files[i].name);
            QCOMPARE(part.name, files[i].typeName);
            COMPARE_BYTES(part.payload, files[i].content);
        }
        // No line of the message breaks the SMTP line limit or ends in a bare LF.
        std::size_t start = 0;
        while (start < stored.raw.size()) {
            const std::size_t end = stored.raw.find("\r\n", start);
            QVERIFY(end != std::string::npos);
            QVERIFY(end - start <= 998);
            QVERIFY(stored.raw.substr(start, end - start).find('\n') == std::string::npos);
            start = end + 2;
        }
    }

    // What standard servers refuse ("500 Line too long" past 998 characters) is
    // never sent: a 2,500-character paragraph goes quoted-printable, the To line
    // of a forty-member group folded. The server takes both, and a mail reader gets
    // back the paragraph and all forty mailboxes, names with commas whole; so is
    // the sender's name with a comma one mailbox.
    void longLinesAndGroupsArriveWhole() {
        std::string paragraph;
        for (int i = 0; paragraph.size() < 2500; ++i)
            paragraph += "word" + std::to_string(i) + " ";
        paragraph.resize(2500);
        const std::string body = "Dear all,\r\n" + paragraph + "\r\n.\r\nBye";
        COutgoingMail mail;
        mail.SetFrom(CMailbox("Smith, John", "me@example.org"));
        std::string list;
        std::vector<SmtpSink::Mailbox> expected;
        for (int i = 0; i < 40; ++i) {
            const std::string name = i % 2 ? "Member " + std::to_string(i)
                                           : "\"Lovelace, Ada " + std::to_string(i) + "\"";
            const std::string address = "member" + std::to_string(i) + "@example.org";
            list += (i ? "," : "") + name + " <" + address + ">";
            expected.push_back(
                {QString::fromStdString(name).remove('"'), QString::fromStdString(address)});
        }
        QVERIFY(mail.AddRecipientsFromList(list));
        mail.SetSubject("A long subject that runs on and on, " + paragraph.substr(0, 200));
        mail.SetBody(body);
        mail.SetDate(orvtest::FixedClock::kMoment);

        auto link = Link();
        SmtpSink::Message stored;
        QVERIFY(Send(mail, stored, *link));
        QCOMPARE(link->Messages(), std::vector<std::string>{});
        QCOMPARE(stored.rcptTos.size(), qsizetype(40));
        QCOMPARE(stored.to, expected);
        QCOMPARE(stored.from, (std::vector<SmtpSink::Mailbox>{{QStringLiteral("Smith, John"),
                                                               QStringLiteral("me@example.org")}}));
        QCOMPARE(stored.defects, QStringList());
        QCOMPARE(stored.parts.size(), std::size_t(1));
        COMPARE_BYTES(stored.parts[0].payload, body + "\r\n");
        std::size_t start = 0;
        while (start < stored.raw.size()) {
            const std::size_t end = stored.raw.find("\r\n", start);
            QVERIFY(end != std::string::npos);
            QVERIFY(end - start <= 78);
            start = end + 2;
        }
    }

    // Cancelled in the middle of an attachment: the server never sees the end of
    // the data and stores nothing; the next mail goes through as usual.
    void cancelledMailIsNotDelivered() {
        const std::size_t before = sink_.Messages().size();
        {
            COutgoingMail mail;
            mail.SetFrom(CMailbox("", "me@example.org"));
            mail.AddRecipientsFromList("ann@example.org");
            mail.SetSubject("Cancelled");
            auto attachment = std::make_unique<CEncodedAttachment>();
            attachment->SetEncoded("big.bin", RandomBytes(200000, 3));
            mail.AddAttachment(std::move(attachment));
            auto link = Link();
            RecordingProgress progress(3);
            QVERIFY(link->OpenSession("127.0.0.1", sink_.Port()));
            QVERIFY(link->Deliver(mail, progress));
            QCOMPARE(progress.positions.size(), std::size_t(3));
            QVERIFY(!link->InSession());
        }
        COutgoingMail next;
        next.SetFrom(CMailbox("", "me@example.org"));
        next.AddRecipientsFromList("ann@example.org");
        next.SetSubject("Next");
        next.SetBody("after the cancelled one");
        auto link = Link();
        SmtpSink::Message stored;
        QVERIFY(Send(next, stored, *link));
        const auto messages = sink_.Messages();
        QCOMPARE(messages.size(), before + 1);
        QVERIFY(stored.raw.find("Subject: Next\r\n") != std::string::npos);
    }

    // A recipient item without its ">" drops it and all later ones: the mail goes
    // only to those before it.
    void brokenRecipientListSendsToTheEarlierOnes() {
        COutgoingMail mail;
        mail.SetFrom(CMailbox("", "me@example.org"));
        QVERIFY(!mail.AddRecipientsFromList(
            "Ann <ann@example.org>, Bob <bob@example.org, Cy <cy@example.org>"));
        mail.SetSubject("Partial");
        auto link = Link();
        SmtpSink::Message stored;
        QVERIFY(Send(mail, stored, *link));
        QCOMPARE(stored.rcptTos, QStringList{QStringLiteral("ann@example.org")});
        QVERIFY(stored.raw.find("\r\nTo: Ann  <ann@example.org>\r\n") != std::string::npos);
    }
};

QTEST_GUILESS_MAIN(TestMailDelivery)
#include "tst_maildelivery.moc"
