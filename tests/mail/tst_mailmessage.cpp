#include "FixedClock.h"
#include "TestFiles.h"
#include "mail/OutgoingMail.h"

#include <QRegularExpression>
#include <QTest>

using orvtest::DescribeDifference;

namespace {

std::string Bytes(const QByteArray& bytes) {
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

std::unique_ptr<CEncodedAttachment> Attachment(std::string name, std::string_view content) {
    auto attachment = std::make_unique<CEncodedAttachment>();
    attachment->SetEncoded(std::move(name), content);
    return attachment;
}

} // namespace

class TestMailMessage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { orvtest::UseUtc(); }

    void render_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("name and address") << QByteArray("Ann") << QByteArray("ann@example.org")
                                          << QByteArray("Ann <ann@example.org>");
        QTest::newRow("bare address")
            << QByteArray() << QByteArray("ann@example.org") << QByteArray("ann@example.org");
        QTest::newRow("blanks kept")
            << QByteArray(" Ann ") << QByteArray("a@x") << QByteArray(" Ann  <a@x>");
    }

    void render() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, address);
        QFETCH(QByteArray, expected);
        QCOMPARE(QByteArray::fromStdString(CMailbox(Bytes(name), Bytes(address)).Render()),
                 expected);
    }

    void recipientList_data() {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QList<QByteArray>>("names");
        QTest::addColumn<QList<QByteArray>>("addresses");
        using L = QList<QByteArray>;
        QTest::newRow("bare address")
            << QByteArray("ann@example.org") << true << L{""} << L{"ann@example.org"};
        QTest::newRow("as the compose window joins them, blanks kept")
            << QByteArray("Ann Smith <ann@example.org>, Bob Jones <bob@example.org>") << true
            << L{"Ann Smith ", " Bob Jones "} << L{"ann@example.org", "bob@example.org"};
        QTest::newRow("missing > drops that item and all later ones")
            << QByteArray("Ann <ann@x.org>, Bob <bob@x.org, Cy <cy@x.org>") << false << L{"Ann "}
            << L{"ann@x.org"};
        QTest::newRow("> before <")
            << QByteArray("a@x.org,Bo >b@x.org<") << false << L{""} << L{"a@x.org"};
        QTest::newRow("empty item is a recipient with no address")
            << QByteArray("a@x.org,,b@x.org") << true << L{"", "", ""}
            << L{"a@x.org", "", "b@x.org"};
        QTest::newRow("trailing comma")
            << QByteArray("Ann <a@x.org>,") << true << L{"Ann ", ""} << L{"a@x.org", ""};
        QTest::newRow("empty text") << QByteArray() << true << L{""} << L{""};
        QTest::newRow("text after > is ignored")
            << QByteArray("Ann <a@x.org> (work)") << true << L{"Ann "} << L{"a@x.org"};
        QTest::newRow("second < belongs to the address")
            << QByteArray("A <b <c>") << true << L{"A "} << L{"b <c"};
        QTest::newRow("comma inside a quoted name")
            << QByteArray("\"Lovelace, Ada\" <ada@x.org>, Bob <b@x.org>") << true
            << L{"\"Lovelace, Ada\" ", " Bob "} << L{"ada@x.org", "b@x.org"};
        QTest::newRow("escaped quote and < in a quoted name")
            << QByteArray("\"A \\\"<x>\\\", B\" <a@x.org>") << true << L{"\"A \\\"<x>\\\", B\" "}
            << L{"a@x.org"};
        QTest::newRow("a quote never closed is a plain character")
            << QByteArray("Ann \" <a@x.org>, Bob <b@x.org>") << true << L{"Ann \" ", " Bob "}
            << L{"a@x.org", "b@x.org"};
    }

    void recipientList() {
        QFETCH(QByteArray, list);
        QFETCH(bool, complete);
        QFETCH(QList<QByteArray>, names);
        QFETCH(QList<QByteArray>, addresses);
        COutgoingMail mail;
        std::string error;
        QCOMPARE(mail.AddRecipientsFromList(Bytes(list), &error), complete);
        QCOMPARE(error.empty(), complete);
        QCOMPARE(mail.RecipientCount(), std::size_t(addresses.size()));
        for (std::size_t i = 0; i < mail.RecipientCount(); ++i) {
            QCOMPARE(QByteArray::fromStdString(mail.Recipient(i).DisplayName), names[qsizetype(i)]);
            QCOMPARE(QByteArray::fromStdString(mail.Recipient(i).Address), addresses[qsizetype(i)]);
        }
    }

    void recipientListErrorNamesTheItem() {
        COutgoingMail mail;
        std::string error;
        QVERIFY(!mail.AddRecipientsFromList("Ann <ann@x.org>, Bob <bob@x.org", &error));
        QVERIFY2(error.find("\" Bob <bob@x.org\"") != std::string::npos, error.c_str());
        // Appends: a second list adds to the first.
        QVERIFY(mail.AddRecipientsFromList("cy@x.org"));
        QCOMPARE(mail.RecipientCount(), std::size_t(2));
    }

    void headerBlockWithoutAttachmentsHasNoMimeLines() {
        COutgoingMail mail;
        mail.SetFrom(CMailbox("Me", "me@example.org"));
        mail.AddRecipientsFromList("Ann Smith <ann@example.org>, Bob Jones <bob@example.org>");
        mail.SetSubject("Lunch \xc3\xa0 deux"); // beyond ASCII: an encoded word
        mail.SetDate(orvtest::FixedClock::kMoment);
        COMPARE_BYTES(
            mail.BuildHeaderBlock(),
            std::string("From: Me <me@example.org>\r\n"
                        "To: Ann Smith  <ann@example.org>, Bob Jones  <bob@example.org>\r\n"
                        "Subject: =?utf-8?B?THVuY2ggw6AgZGV1eA==?=\r\n"
                        "Date: Wed, 16 Dec 2026 10:20:30 UTC\r\n"
                        "X-Mailer: Orvanta Email v2.1\r\n"
                        "\r\n"));
    }

    void headerBlockWithAttachmentDeclaresMultipart() {
        COutgoingMail mail;
        mail.SetFrom(CMailbox("", "me@example.org"));
        mail.AddRecipientsFromList("ann@example.org,bob@example.org");
        mail.SetSubject("Files");
        mail.AddAttachment(Attachment("a.txt", "abc"));
        mail.SetDate(orvtest::FixedClock::kMoment);
        COMPARE_BYTES(mail.BuildHeaderBlock(),
                      std::string("From: me@example.org\r\n"
                                  "To: ann@example.org,bob@example.org\r\n"
                                  "Subject: Files\r\n"
                                  "Date: Wed, 16 Dec 2026 10:20:30 UTC\r\n"
                                  "X-Mailer: Orvanta Email v2.1\r\n"
                                  "MIME-Version: 1.0\r\n"
                                  "Content-type: multipart/mixed; boundary=\"#BOUNDARY#\"\r\n"
                                  "\r\n"));
    }

    void mailDate_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("weekday");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("December, UTC") << 2026 << 11 << 16 << 3 << QByteArray("UTC")
                                       << QByteArray("Wed, 16 Dec 2026 06:07:08 UTC");
        QTest::newRow("single-digit day padded") << 2030 << 0 << 5 << 6 << QByteArray("CET")
                                                 << QByteArray("Sat, 05 Jan 2030 06:07:08 CET");
    }

    void mailDate() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(int, weekday);
        QFETCH(QByteArray, zone);
        QFETCH(QByteArray, expected);
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month;
        local.tm_mday = day;
        local.tm_wday = weekday;
        local.tm_hour = 6;
        local.tm_min = 7;
        local.tm_sec = 8;
        local.tm_zone = zone.constData();
        QCOMPARE(QByteArray::fromStdString(FormatMailDate(local)), expected);
    }

    void bodyWireForm_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("attachment");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain: dots stuffed, bare LF made CR LF")
            << QByteArray(".first\nsecond\r\n.\r\nlast e") << false
            << QByteArray("..first\r\nsecond\r\n..\r\nlast e");
        QTest::newRow("plain beyond ASCII: quoted-printable, then stuffed")
            << QByteArray(".first\nlast \xc3\xa9") << false << QByteArray("..first\r\nlast =C3=A9");
        QTest::newRow("with attachments: quoted-printable, then stuffed")
            << QByteArray(".x=y\n.\nlast \xc3\xa9 ") << true
            << QByteArray("..x=3Dy\r\n..\r\nlast =C3=A9=20");
        QTest::newRow("empty body") << QByteArray() << true << QByteArray();
    }

    void bodyWireForm() {
        QFETCH(QByteArray, body);
        QFETCH(bool, attachment);
        QFETCH(QByteArray, expected);
        COutgoingMail mail;
        mail.SetBody(Bytes(body));
        if (attachment)
            mail.AddAttachment(Attachment("a.txt", "abc"));
        COMPARE_BYTES(mail.BodyWireForm(), Bytes(expected));
    }

    void controlBytesAreRefused_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<QByteArray>("shown");
        const QByteArray injected("ann@x.org>\r\nRCPT TO:<eve@x.org");
        const QByteArray shown("ann@x.org>\\r\\nRCPT TO:<eve@x.org");
        QTest::newRow("sender address CR LF") << "fromAddress" << injected << shown;
        QTest::newRow("sender name LF")
            << "fromName" << QByteArray("Me\nBcc: eve@x.org") << QByteArray("Me\\nBcc: eve@x.org");
        QTest::newRow("recipient address CR LF") << "toAddress" << injected << shown;
        QTest::newRow("recipient address lone CR")
            << "toAddress" << QByteArray("a@x\rb") << QByteArray("a@x\\rb");
        QTest::newRow("recipient name control byte")
            << "toName" << QByteArray("Ann\x01") << QByteArray("Ann\\x01");
        QTest::newRow("recipient name DEL")
            << "toName" << QByteArray("Ann\x7f") << QByteArray("Ann\\x7F");
        QTest::newRow("recipient address NUL")
            << "toAddress" << QByteArray("a\0b", 3) << QByteArray("a\\x00b");
        QTest::newRow("subject CR LF") << "subject" << QByteArray("Hi\r\nBcc: eve@x.org")
                                       << QByteArray("Hi\\r\\nBcc: eve@x.org");
        QTest::newRow("attachment name LF")
            << "attachment" << QByteArray("a\nb.txt") << QByteArray("a\\nb.txt");
    }

    void controlBytesAreRefused() {
        QFETCH(QString, field);
        QFETCH(QByteArray, bad);
        QFETCH(QByteArray, shown);
        const auto build = [&](bool poisoned) {
            auto mail = std::make_unique<COutgoingMail>();
            const auto pick = [&](const QString& name, std::string clean) {
                return poisoned && field == name ? Bytes(bad) : clean;
            };
            mail->SetFrom(CMailbox(pick("fromName", "Me"), pick("fromAddress", "me@x.org")));
            mail->AddRecipient(CMailbox(pick("toName", "Ann"), pick("toAddress", "ann@x.org")));
            mail->SetSubject(pick("subject", "Hello"));
            mail->AddAttachment(Attachment(pick("attachment", "a.txt"), "abc"));
            return mail;
        };
        QVERIFY(!build(false)->FindWireProblem());
        const auto problem = build(true)->FindWireProblem();
        QVERIFY(problem);
        QVERIFY2(problem->find(Bytes(shown)) != std::string::npos, problem->c_str());
        QVERIFY2(problem->find("control character") != std::string::npos, problem->c_str());
    }

    void highBytesPassButTabsDoNot() {
        COutgoingMail mail;
        mail.SetFrom(CMailbox("J\xc3\xb6rg", "j@x.org"));
        mail.AddRecipient(CMailbox("Ann", "ann@x.org"));
        mail.SetSubject("Caf\xc3\xa9");
        QVERIFY(!mail.FindWireProblem());
        mail.SetSubject("a\tb");
        QVERIFY(mail.FindWireProblem());
    }

    void mailWithoutRecipientIsRefused() {
        COutgoingMail mail;
        mail.SetFrom(CMailbox("Me", "me@x.org"));
        const auto problem = mail.FindWireProblem();
        QVERIFY(problem);
        QVERIFY2(problem->find("no recipient") != std::string::npos, problem->c_str());
    }
};

QTEST_GUILESS_MAIN(TestMailMessage)
#include "tst_mailmessage.moc"
