/*
 * Checks how COutgoingMail turns a sender, recipients, subject, date, body and attachments into
 * wire text. It covers mailbox rendering and recipient-list parsing, and the header block with its
 * Message-ID, date, folding and display-name quoting. It also covers the body's wire form, the
 * attachment part headers, and FindWireProblem's refusal of control bytes and of mail with no
 * recipient. Attachments are built in memory by the Attachment helper, so no file is read. Tests
 * that compare a whole header block set the date and Message-ID first, so the expected text stays
 * fixed.
 */
#include "FixedClock.h"
#include "TestFiles.h"
#include "mail/OutgoingMail.h"

#include <QRegularExpression>
#include <QTest>
#include <set>

using orvtest::DescribeDifference;

namespace {

std::string Bytes(const QByteArray& bytes) {
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// The name and content are given directly instead of being loaded from a file.
std::unique_ptr<CEncodedAttachment> Attachment(std::string name, std::string_view content) {
    auto attachment = std::make_unique<CEncodedAttachment>();
    attachment->SetEncoded(std::move(name), content);
    return attachment;
}

} // namespace

class TestMailMessage : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test, so each test sees the same UTC setting.
    void initTestCase() { orvtest::UseUtc(); }

    void render_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("name and address") << QByteArray("Ann") << QByteArray("ann@example.org")
                                          << QByteArray("Ann <ann@example.org>");
        QTest::newRow("bare address")
            << QByteArray() << QByteArray("ann@example.org") << QByteArray("ann@example.org");
        // Render adds only one blank and the angle brackets; the name's own blanks stay, giving
        // two blanks before "<".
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
        // An item without angle brackets is an address with an empty name.
        QTest::newRow("bare address")
            << QByteArray("ann@example.org") << true << L{""} << L{"ann@example.org"};
        QTest::newRow("as the compose window joins them, blanks kept")
            << QByteArray("Ann Smith <ann@example.org>, Bob Jones <bob@example.org>") << true
            << L{"Ann Smith ", " Bob Jones "} << L{"ann@example.org", "bob@example.org"};
        // Parsing stops at the first bad item. Items before it are added, that item and all after
        // it are not, and the call returns false with an error.
        QTest::newRow("missing > drops that item and all later ones")
            << QByteArray("Ann <ann@x.org>, Bob <bob@x.org, Cy <cy@x.org>") << false << L{"Ann "}
            << L{"ann@x.org"};
        QTest::newRow("> before <")
            << QByteArray("a@x.org,Bo >b@x.org<") << false << L{""} << L{"a@x.org"};
        // A list ending in ", " must not send to an empty address.
        QTest::newRow("blank items are skipped")
            << QByteArray("a@x.org,, ,b@x.org") << true << L{"", ""} << L{"a@x.org", "b@x.org"};
        // A trailing comma and blank leave an empty item, which is skipped rather than refused.
        QTest::newRow("trailing comma and blank")
            << QByteArray("Ann <a@x.org>, ") << true << L{"Ann "} << L{"a@x.org"};
        QTest::newRow("empty text") << QByteArray() << true << L{} << L{};
        // Blanks inside the brackets are trimmed from the address, but a name keeps its blanks as
        // given.
        QTest::newRow("blanks around an address are dropped, the name keeps its own")
            << QByteArray("  a@x.org , Bob <  b@x.org >") << true << L{"", " Bob "}
            << L{"a@x.org", "b@x.org"};
        // What an address field holds decides where mail goes; nothing in it is cut
        // off or guessed at.
        QTest::newRow("text after > is refused")
            << QByteArray("Cy <c@x.org>, Ann <a@x.org> eve@evil.example") << false << L{"Cy "}
            << L{"c@x.org"};
        // Each refusal below is on the first item, so nothing is added. An address must have
        // exactly one "@" with text after it, and no blank, semicolon, second "<" or text after
        // ">".
        QTest::newRow("second < inside the address")
            << QByteArray("A <b <c@x.org>") << false << L{} << L{};
        QTest::newRow("no @") << QByteArray("Ann <ann>") << false << L{} << L{};
        QTest::newRow("two addresses in one, blank between")
            << QByteArray("a@x.org b@x.org") << false << L{} << L{};
        QTest::newRow("two addresses in one, semicolon between")
            << QByteArray("Ann <a@x.org;b@x.org>") << false << L{} << L{};
        QTest::newRow("two @") << QByteArray("a@b@x.org") << false << L{} << L{};
        QTest::newRow("nothing after @") << QByteArray("Ann <a@>") << false << L{} << L{};
        QTest::newRow("a name with no address") << QByteArray("Ann <>") << false << L{} << L{};
        // Inside double quotes, a comma or "<" neither splits the list nor opens an address. A
        // backslash escapes the next character, so \" does not close the quote.
        QTest::newRow("comma inside a quoted name")
            << QByteArray("\"Lovelace, Ada\" <ada@x.org>, Bob <b@x.org>") << true
            << L{"\"Lovelace, Ada\" ", " Bob "} << L{"ada@x.org", "b@x.org"};
        QTest::newRow("escaped quote and < in a quoted name")
            << QByteArray("\"A \\\"<x>\\\", B\" <a@x.org>") << true << L{"\"A \\\"<x>\\\", B\" "}
            << L{"a@x.org"};
        // A quote with no closing quote does not swallow the rest of the list; it stays an
        // ordinary character of the name.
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
        // The error text is set exactly when the call fails.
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
        // The error quotes the item as it stood between the commas, its leading blank included.
        QVERIFY2(error.find("\" Bob <bob@x.org\"") != std::string::npos, error.c_str());
        // Appends: a second list adds to the first.
        QVERIFY(mail.AddRecipientsFromList("cy@x.org"));
        // Ann, kept by the failed call, plus cy make two.
        QCOMPARE(mail.RecipientCount(), std::size_t(2));
    }

    void headerBlockWithoutAttachmentsHasNoMimeLines() {
        COutgoingMail mail;
        mail.SetFrom(CMailbox("Me", "me@example.org"));
        mail.AddRecipientsFromList("Ann Smith <ann@example.org>, Bob Jones <bob@example.org>");
        mail.SetSubject("Lunch \xc3\xa0 deux"); // beyond ASCII: an encoded word
        mail.SetDate(orvtest::FixedClock::kMoment);
        mail.SetMessageId("1.orvanta@example.org");
        // Header lines come in a fixed order and end with an empty line; without an attachment no
        // MIME line appears. To joins mailboxes with a bare comma, so the blank after it is the
        // second name's own leading blank. Each double blank before "<" is a name's trailing blank
        // plus Render's.
        COMPARE_BYTES(
            mail.BuildHeaderBlock(),
            std::string("From: Me <me@example.org>\r\n"
                        "To: Ann Smith  <ann@example.org>, Bob Jones  <bob@example.org>\r\n"
                        "Subject: =?utf-8?B?THVuY2ggw6AgZGV1eA==?=\r\n"
                        "Date: Wed, 16 Dec 2026 10:20:30 +0000\r\n"
                        "Message-ID: <1.orvanta@example.org>\r\n"
                        "X-Mailer: Orvanta Email v2.1\r\n"
                        "\r\n"));
    }

    // Every mail has a Message-ID of its own: random, at the sender's domain, or at
    // "localhost" when the sender's address has no domain fit for one.
    void everyMailHasItsOwnMessageId_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("domain");
        QTest::newRow("the sender's domain") << "me@Example.org"
                                             << "Example.org";
        QTest::newRow("no domain") << "me"
                                   << "localhost";
        QTest::newRow("a domain beyond ASCII") << "me@b\xc3\xbc"
                                                  "cher.example"
                                               << "localhost";
        QTest::newRow("a literal") << "me@[127.0.0.1]"
                                   << "localhost";
    }
    void everyMailHasItsOwnMessageId() {
        QFETCH(QString, from);
        QFETCH(QString, domain);
        // The whole ID must be 32 lowercase hex digits, a fixed tag and the domain, which keeps
        // the case it had in the address.
        const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}\\.orvanta@") +
                                      QRegularExpression::escape(domain) + '$');
        std::set<std::string> seen;
        // A hundred mails must give a hundred different IDs; the set would come out smaller on any
        // repeat.
        for (int i = 0; i < 100; ++i) {
            COutgoingMail mail;
            mail.SetFrom(CMailbox("Me", from.toStdString()));
            mail.AddRecipientsFromList("ann@example.org");
            const std::string id = mail.MessageId();
            QVERIFY2(form.match(QString::fromStdString(id)).hasMatch(), id.c_str());
            QCOMPARE(mail.MessageId(), id); // the same for the mail's whole life
            QVERIFY(mail.BuildHeaderBlock().find("\r\nMessage-ID: <" + id + ">\r\n") !=
                    std::string::npos);
            seen.insert(id);
        }
        QCOMPARE(seen.size(), std::size_t(100));
    }

    // Hidden recipients are in no header; with nobody else, To says so as RFC 5322
    // writes it.
    void bccStaysOutOfTheHeader() {
        COutgoingMail shown;
        shown.SetFrom(CMailbox("Me", "me@example.org"));
        QVERIFY(shown.AddRecipientsFromList("Ann <ann@example.org>"));
        QVERIFY(shown.AddBccFromList("Bob <bob@example.org>, cy@example.org"));
        QCOMPARE(shown.RecipientCount(), std::size_t(1));
        QCOMPARE(shown.BccCount(), std::size_t(2));
        QCOMPARE(shown.Bcc(1).Address, std::string("cy@example.org"));
        std::string header = shown.BuildHeaderBlock();
        QVERIFY(header.find("\r\nTo: Ann  <ann@example.org>\r\n") != std::string::npos);
        // Neither Bcc address, nor any Bcc header, may appear in the block.
        QVERIFY(header.find("bob@") == std::string::npos);
        QVERIFY(header.find("cy@") == std::string::npos);
        QVERIFY(header.find("Bcc") == std::string::npos);
        QVERIFY(!shown.FindWireProblem());

        COutgoingMail hidden;
        hidden.SetFrom(CMailbox("Me", "me@example.org"));
        QVERIFY(hidden.AddBccFromList("ann@example.org,bob@example.org"));
        header = hidden.BuildHeaderBlock();
        // With only Bcc recipients, To names an empty group instead of being left out.
        QVERIFY(header.find("\r\nTo: undisclosed-recipients:;\r\n") != std::string::npos);
        QVERIFY(header.find("ann@") == std::string::npos);
        QVERIFY(!hidden.FindWireProblem());

        std::string error;
        COutgoingMail broken;
        // As with the To list, the good item before the broken one is kept: one Bcc and no To
        // recipient.
        QVERIFY(!broken.AddBccFromList("ann@example.org, Bob <bob@example.org", &error));
        QVERIFY2(error.find("\" Bob <bob@example.org\"") != std::string::npos, error.c_str());
        QCOMPARE(broken.RecipientCount(), std::size_t(0));
        QCOMPARE(broken.BccCount(), std::size_t(1));
    }

    void headerBlockWithAttachmentDeclaresMultipart() {
        COutgoingMail mail;
        mail.SetFrom(CMailbox("", "me@example.org"));
        mail.AddRecipientsFromList("ann@example.org,bob@example.org");
        mail.SetSubject("Files");
        mail.AddAttachment(Attachment("a.txt", "abc"));
        mail.SetDate(orvtest::FixedClock::kMoment);
        mail.SetMessageId("2.orvanta@example.org");
        // An attachment adds MIME-Version and a multipart/mixed type naming the boundary that the
        // part headers use. A sender with no name stands bare, without brackets.
        COMPARE_BYTES(mail.BuildHeaderBlock(),
                      std::string("From: me@example.org\r\n"
                                  "To: ann@example.org,bob@example.org\r\n"
                                  "Subject: Files\r\n"
                                  "Date: Wed, 16 Dec 2026 10:20:30 +0000\r\n"
                                  "Message-ID: <2.orvanta@example.org>\r\n"
                                  "X-Mailer: Orvanta Email v2.1\r\n"
                                  "MIME-Version: 1.0\r\n"
                                  "Content-type: multipart/mixed; boundary=\"#BOUNDARY#\"\r\n"
                                  "\r\n"));
    }

    // RFC 5322 dates: English names, and the zone as a number, which readers take
    // at its word ("CET" is read as +0000).
    void mailDate_data() {
        QTest::addColumn<qint64>("moment");
        QTest::addColumn<int>("offset"); // seconds east of UTC
        QTest::addColumn<QByteArray>("expected");
        const qint64 moment = 1797465723; // 2026-12-17 00:02:03 UTC, a Thursday
        QTest::newRow("UTC") << moment << 0 << QByteArray("Thu, 17 Dec 2026 00:02:03 +0000");
        QTest::newRow("east, same day")
            << moment << 3600 << QByteArray("Thu, 17 Dec 2026 01:02:03 +0100");
        QTest::newRow("west, back over midnight and the day name")
            << moment << -(3 * 3600 + 30 * 60) << QByteArray("Wed, 16 Dec 2026 20:32:03 -0330");
        // 49500 seconds east is written +1345. Added to a year's last second, 23:59:59, it gives
        // 13:44:59 in the next year.
        QTest::newRow("east, over the year's end") << qint64(1798761599) << 13 * 3600 + 45 * 60
                                                   << QByteArray("Fri, 01 Jan 2027 13:44:59 +1345");
        QTest::newRow("single-digit day padded")
            << qint64(1893823628) << 0 << QByteArray("Sat, 05 Jan 2030 06:07:08 +0000");
        // 90000 seconds is more than the 86400 of a day, so the offset is dropped and the UTC time
        // is shown with +0000.
        QTest::newRow("an offset beyond a day is no zone")
            << moment << 90000 << QByteArray("Thu, 17 Dec 2026 00:02:03 +0000");
    }

    void mailDate() {
        QFETCH(qint64, moment);
        QFETCH(int, offset);
        QFETCH(QByteArray, expected);
        QCOMPARE(QByteArray::fromStdString(MailDate(std::time_t(moment), offset)), expected);
        // The header carries it as it is.
        COutgoingMail mail;
        mail.SetDate(std::time_t(moment), offset);
        QVERIFY(mail.BuildHeaderBlock().find("\r\nDate: " + expected.toStdString() + "\r\n") !=
                std::string::npos);
    }

    void bodyWireForm_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("attachment");
        QTest::addColumn<QByteArray>("expected");
        // An ASCII body with short lines goes unencoded: bare LF becomes CR LF and dots that start
        // a line are doubled.
        QTest::newRow("plain: dots stuffed, bare LF made CR LF")
            << QByteArray(".first\nsecond\r\n.\r\nlast e") << false
            << QByteArray("..first\r\nsecond\r\n..\r\nlast e");
        // A byte above 127 makes the whole body quoted-printable. Stuffing runs on the encoded
        // text, so the dot still leads its line and is doubled.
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

    // A line over 76 characters goes quoted-printable even in plain ASCII, declared
    // as us-ascii; the line of exactly 76 stays as it is.
    void longLineMakesTheBodyQuotedPrintable_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("encoded");
        QTest::newRow("76 characters") << 76 << false;
        QTest::newRow("77 characters") << 77 << true;
        QTest::newRow("2,500 characters") << 2500 << true;
    }
    void longLineMakesTheBodyQuotedPrintable() {
        QFETCH(int, length);
        QFETCH(bool, encoded);
        COutgoingMail mail;
        mail.SetFrom(CMailbox("", "me@example.org"));
        mail.AddRecipientsFromList("ann@example.org");
        mail.SetDate(orvtest::FixedClock::kMoment);
        std::string line;
        for (int i = 0; i < length; ++i)
            line += "abcdefghi "[i % 10];
        // The last line starts with a dot, which must still be stuffed whichever form the body
        // takes.
        mail.SetBody("short\r\n" + line + "\r\n.end");
        QCOMPARE(mail.BodyNeedsEncoding(), encoded);
        const std::string header = mail.BuildHeaderBlock();
        // The body's type and transfer encoding appear in the header block only when the body
        // needs encoding.
        QCOMPARE(header.find("Content-Type: text/plain; charset=us-ascii\r\n"
                             "Content-Transfer-Encoding: quoted-printable\r\n") !=
                     std::string::npos,
                 encoded);
        const std::string wire = mail.BodyWireForm();
        std::size_t start = 0;
        // Every wire line, the one after the last CR LF included, must be at most 76 characters;
        // min turns a missing break into the text's end.
        while (start < wire.size()) {
            const std::size_t end = std::min(wire.find("\r\n", start), wire.size());
            QVERIFY(end - start <= 76);
            start = end + 2;
        }
        QVERIFY(wire.ends_with("\r\n..end"));
    }

    // Header lines are folded after commas and before blanks, never inside a quoted
    // name's comma, so that a long To line stays within 78 characters a line and
    // unfolds to what it was (plus the blanks a fold after a comma adds).
    void longHeaderLinesAreFolded_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("short stays")
            << QByteArray("To: a@x.org,b@x.org") << QByteArray("To: a@x.org,b@x.org");
        // The comma inside the quoted name is not a fold point. The fold after the first mailbox's
        // comma adds CR LF and one blank.
        QTest::newRow("after commas")
            << QByteArray("To: \"Lovelace, Ada\" <ada.lovelace@example.org>,\"Babbage, Charles\" "
                          "<charles@example.org>,c@x.org")
            << QByteArray("To: \"Lovelace, Ada\" <ada.lovelace@example.org>,\r\n \"Babbage, "
                          "Charles\" <charles@example.org>,c@x.org");
        // Up to "twelve" the line has 71 characters, and " thirteen" would make 80, over 78. So
        // the fold goes before that blank, which then starts the next line.
        QTest::newRow("before blanks")
            << QByteArray("Subject: one two three four five six seven eight nine ten eleven "
                          "twelve thirteen")
            << QByteArray("Subject: one two three four five six seven eight nine ten eleven "
                          "twelve\r\n thirteen");
        // A 99-character line with no comma or blank is left long rather than cut.
        QTest::newRow("nowhere to fold") << QByteArray("Subject: " + QByteArray(90, 'x'))
                                         << QByteArray("Subject: " + QByteArray(90, 'x'));
    }
    void longHeaderLinesAreFolded() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, expected);
        COMPARE_BYTES(FoldHeaderLine(Bytes(line)), Bytes(expected));
    }

    // A group of forty: every header line within 78 characters, and the To line,
    // unfolded, names all forty.
    void groupToLineIsFolded() {
        COutgoingMail mail;
        mail.SetFrom(CMailbox("Me", "me@example.org"));
        std::string list;
        // Forty quoted names, each holding a comma and joined by commas with no blank, make a To
        // line far beyond 78 characters.
        for (int i = 0; i < 40; ++i)
            list += (i ? "," : "") + std::string("\"Member, No ") + std::to_string(i) +
                    "\" <member" + std::to_string(i) + "@example.org>";
        QVERIFY(mail.AddRecipientsFromList(list));
        mail.SetSubject("To everybody");
        mail.SetDate(orvtest::FixedClock::kMoment);
        const std::string header = mail.BuildHeaderBlock();
        std::string unfolded;
        std::size_t start = 0;
        // A line starting with a blank continues the one before and is appended as it is; any
        // other line starts a new header, marked with "\n".
        while (start < header.size()) {
            const std::size_t end = header.find("\r\n", start);
            QVERIFY(end != std::string::npos);
            QVERIFY2(end - start <= 78, header.substr(start, end - start).c_str());
            if (header[start] == ' ')
                unfolded += header.substr(start, end - start);
            else
                unfolded += (unfolded.empty() ? "" : "\n") + header.substr(start, end - start);
            start = end + 2;
        }
        // Folded between mailboxes, never inside one (the blank before "<" comes
        // from the list, Render adds one).
        for (int i = 0; i < 40; ++i)
            QVERIFY(unfolded.find("\"Member, No " + std::to_string(i) + "\"  <member" +
                                  std::to_string(i) + "@example.org>") != std::string::npos);
        // The To line begins with the first mailbox itself, not with a fold.
        QVERIFY(unfolded.find("\nTo: \"Member, No 0\" ") != std::string::npos);
    }

    // A display name with a comma or another reserved character goes in quotes
    // wherever it is written, so a reader sees one mailbox; a quoted or plain name
    // keeps the form the compose window gave it.
    void displayNamesAreQuotedWhereNeeded_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("expected");
        // A name with a comma is trimmed of its trailing blank and then quoted, leaving one blank
        // before "<".
        QTest::newRow("comma") << QByteArray("Smith, John ")
                               << QByteArray("\"Smith, John\" <me@x.org>");
        // Inside the quotes, each quote and each backslash gets a backslash before it.
        QTest::newRow("quote and backslash")
            << QByteArray("Ann \"the\" \\ one")
            << QByteArray("\"Ann \\\"the\\\" \\\\ one\" <me@x.org>");
        // A name already in quotes is kept with its trailing blank, so two blanks come before "<",
        // as with a plain name.
        QTest::newRow("already quoted")
            << QByteArray("\"Smith, John\" ") << QByteArray("\"Smith, John\"  <me@x.org>");
        QTest::newRow("plain") << QByteArray("John Smith ") << QByteArray("John Smith  <me@x.org>");
        // Bytes above 127 make the name an encoded word, which needs no quotes even with a comma.
        QTest::newRow("beyond ASCII with a comma")
            << QByteArray("M\xc3\xbcller, J\xc3\xb6rg")
            << QByteArray("=?utf-8?B?TcO8bGxlciwgSsO2cmc=?= <me@x.org>");
    }
    void displayNamesAreQuotedWhereNeeded() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, expected);
        COutgoingMail mail;
        mail.SetFrom(CMailbox(Bytes(from), "me@x.org"));
        // From and To get the same mailbox and must render it the same way.
        mail.AddRecipient(CMailbox(Bytes(from), "me@x.org"));
        const std::string header = mail.BuildHeaderBlock();
        QVERIFY2(
            header.starts_with("From: " + Bytes(expected) + "\r\nTo: " + Bytes(expected) + "\r\n"),
            header.c_str());
    }

    // The attachment's whole file name: a token as it is, a name with blanks or
    // reserved characters quoted, a name beyond ASCII in RFC 2231 form (and as an
    // encoded word for readers that know only that).
    void attachmentPartHeaderNamesTheFile_data() {
        QTest::addColumn<QByteArray>("fileName");
        QTest::addColumn<QByteArray>("typeLine");
        QTest::addColumn<QByteArray>("dispositionLine");
        const QByteArray type = "Content-Type: application/octet-stream;";
        const QByteArray disposition = "Content-Disposition: attachment;";
        // A plain token stays unquoted and keeps its full length; attachment headers do not use
        // the short name.
        QTest::newRow("token") << QByteArray("report.txt") << type + " name=report.txt"
                               << disposition + " filename=report.txt";
        QTest::newRow("long token, not shortened")
            << QByteArray("minutes.html") << type + " name=minutes.html"
            << disposition + " filename=minutes.html";
        QTest::newRow("blank") << QByteArray("my cv.pdf") << type + " name=\"my cv.pdf\""
                               << disposition + " filename=\"my cv.pdf\"";
        // A semicolon or a blank calls for quotes, and an inner quote is escaped with a backslash.
        QTest::newRow("semicolon and quote")
            << QByteArray("a;b \"c\".txt") << type + " name=\"a;b \\\"c\\\".txt\""
            << disposition + " filename=\"a;b \\\"c\\\".txt\"";
        // The lines get long, so they are folded before the parameter.
        QTest::newRow("beyond ASCII")
            << QByteArray("Zaż ółć.txt") << type + "\r\n name=\"=?utf-8?B?WmHFvCDDs8WCxIcudHh0?=\""
            << disposition + "\r\n filename*=utf-8''Za%C5%BC%20%C3%B3%C5%82%C4%87.txt";
    }
    void attachmentPartHeaderNamesTheFile() {
        QFETCH(QByteArray, fileName);
        QFETCH(QByteArray, typeLine);
        QFETCH(QByteArray, dispositionLine);
        COutgoingMail mail;
        mail.AddAttachment(Attachment(Bytes(fileName), "abc"));
        // The part header starts with two CR LF before the boundary line. Then come type, transfer
        // encoding and disposition, and an empty line before the base64 text.
        COMPARE_BYTES(mail.AttachmentPartHeader(0),
                      "\r\n\r\n--#BOUNDARY#\r\n" + Bytes(typeLine) +
                          "\r\nContent-Transfer-Encoding: base64\r\n" + Bytes(dispositionLine) +
                          "\r\n\r\n");
    }

    void controlBytesAreRefused_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<QByteArray>("shown");
        // A CR LF inside an address would end the line on the wire and start a new one with text
        // of the field's choosing. The problem text shows it with \r and \n written out.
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
        // DEL counts as a control byte and is shown in uppercase hex.
        QTest::newRow("recipient name DEL")
            << "toName" << QByteArray("Ann\x7f") << QByteArray("Ann\\x7F");
        // The length of 3 keeps the NUL inside the address instead of ending it.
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
        // build makes the same mail twice: clean, and with only the row's field replaced by the
        // bad bytes, so a reported problem can come from that field alone.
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
        // The clean mail must pass, so a problem in the poisoned one is due to the field.
        QVERIFY(!build(false)->FindWireProblem());
        const auto problem = build(true)->FindWireProblem();
        QVERIFY(problem);
        // The problem text must show the bad bytes in escaped form and name them as control
        // characters.
        QVERIFY2(problem->find(Bytes(shown)) != std::string::npos, problem->c_str());
        QVERIFY2(problem->find("control character") != std::string::npos, problem->c_str());
    }

    void highBytesPassButTabsDoNot() {
        COutgoingMail mail;
        mail.SetFrom(CMailbox("J\xc3\xb6rg", "j@x.org"));
        mail.AddRecipient(CMailbox("Ann", "ann@x.org"));
        mail.SetSubject("Caf\xc3\xa9");
        // Bytes above 127 in name and subject are no wire problem.
        QVERIFY(!mail.FindWireProblem());
        mail.SetSubject("a\tb");
        // A tab is refused in the subject although it is no line break.
        QVERIFY(mail.FindWireProblem());
    }

    void mailWithoutRecipientIsRefused() {
        COutgoingMail mail;
        mail.SetFrom(CMailbox("Me", "me@x.org"));
        // A sender alone, with no To or Bcc recipient, must be reported.
        const auto problem = mail.FindWireProblem();
        QVERIFY(problem);
        QVERIFY2(problem->find("no recipient") != std::string::npos, problem->c_str());
    }
};

QTEST_GUILESS_MAIN(TestMailMessage)
#include "tst_mailmessage.moc"
