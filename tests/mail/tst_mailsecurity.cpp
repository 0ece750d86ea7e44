/*
 * Drives the mail-sending code against local SMTP sinks and scripted servers and checks what
 * reaches the wire, the user and the result. initTestCase makes a test certificate authority,
 * issues three certificates and starts one shared sink per server setup. Each test then builds a
 * CSendRequest with Request, hands SendMail or RunSendJob a fake keyring, a RecordingProgress and
 * a Told collector, and compares the outcome, the user texts and what the sink recorded. The sinks
 * keep their history across tests, so each test first takes counts of messages, commands and
 * logins and checks only what came after. The lower-level tests run CSmtpLink directly, with no
 * greeting delay and short idle timeouts.
 */
#include "FakeSecretStore.h"
#include "FixedClock.h"
#include "QuietListener.h"
#include "RecordingProgress.h"
#include "ScriptedServer.h"
#include "SmtpSink.h"
#include "TestCertificates.h"
#include "mail/ComposeTexts.h"
#include "mail/MailMessages.h"
#include "mail/MailSettings.h"
#include "mail/OutgoingMail.h"
#include "mail/SendJob.h"
#include "mail/SmtpLink.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QHostInfo>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Converts UTF-8 bytes using the view's own length, so a view that is not null-terminated still
// converts whole. Used to build expected user texts from the text constants.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Turns a text constant into a std::string so it can be compared with entries of
// CSmtpLink::Messages.
std::string Str(std::string_view text) {
    return std::string(text);
}

// The login for every request and every sink that requires one, so a sink's recorded logins can be
// compared against it.
const QString kUser = QStringLiteral("ann");
// Beyond ASCII and with a blank: the login must carry it whole.
const QString kPassword = QStringLiteral("s3cret p\u00e4ss");

// Gathers every text the send code tells the user. Tests expect an empty list on success and
// exactly one text on most failures.
struct Told {
    QStringList texts;
    // The callback captures this, so the Told must outlive every send that is given this sink.
    CTellUser Sink() {
        return [this](const std::string& text) { texts << QString::fromStdString(text); };
    }
};

// A baseline request with one sender, one recipient, the test login and a fixed date from
// FixedClock, so the output does not depend on the current time. Tests change the security mode,
// the server string or the recipients, or clear the login to send without one.
CSendRequest Request(std::uint16_t port, SmtpSecurity security, std::string server = "127.0.0.1") {
    CSendRequest request;
    request.server = std::move(server);
    request.port = port;
    request.security = security;
    request.login = kUser.toStdString();
    request.from = "Ann <ann@example.org>";
    request.to = "Bob <bob@example.org>";
    request.subject = "Hello";
    // The body already ends in CRLF, the line ending SMTP uses.
    request.body = "Body\r\n";
    request.date = orvtest::FixedClock::kMoment;
    return request;
}

// The keyring as a user who saved the password for this server has it.
std::unique_ptr<orvtest::FakeSecretStore> Keyring(const QString& server = "127.0.0.1",
                                                  const QString& password = kPassword) {
    // The key combines login and server, so the password is found only when the request names the
    // same server string. loginAndArrive passes its server so that the name rows and the address
    // rows both find it.
    auto secrets = std::make_unique<orvtest::FakeSecretStore>();
    secrets->secrets.insert(SmtpSecretKey(kUser, server), password);
    return secrets;
}

// rfind with position 0 can match only at the start, so this is a prefix test over each recorded
// status. For example, "Status: Logging in" matches "Status: Logging in as ann...".
bool SawStatus(const RecordingProgress& progress, std::string_view prefix) {
    for (const auto& status : progress.statuses)
        if (status.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// The commands without what AUTH carried.
QStringList Verbs(const QStringList& commands) {
    // section(' ', 0, 0) keeps only the text before the first blank, so "AUTH PLAIN xyz" becomes
    // "AUTH" and credentials never take part in a comparison. A command without a blank is kept
    // whole.
    QStringList verbs;
    for (const QString& command : commands)
        verbs << command.section(' ', 0, 0);
    return verbs;
}

// An address of this machine that is not loopback, or nothing.
QString OutsideAddress() {
    // Returns the first IPv4 address that is not loopback. The caller skips its test when the
    // result is empty.
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    return {};
}

} // namespace

// Mail through a real server (aiosmtpd) that runs as mail providers do: STARTTLS or
// TLS from the start, a certificate of a throwaway CA that only the test's trust
// store knows, and a login required.
class TestMailSecurity : public QObject {
    Q_OBJECT

    TestCertificates certificates_;
    TestCertificates::Issued localhost_;
    TestCertificates::Issued otherName_;
    TestCertificates::Issued selfSigned_;
    // Each sink is started once in initTestCase and serves every test that uses it. Its messages,
    // commands and logins build up over the whole run.
    SmtpSink starttls_;
    SmtpSink tls_;
    SmtpSink loginOnly_; // AUTH LOGIN, not PLAIN
    SmtpSink otherNameTls_;
    SmtpSink otherNameStartTls_;
    SmtpSink selfSignedTls_;
    SmtpSink clear_; // no encryption at all, a login offered in the clear
    SmtpSink utf8_;  // STARTTLS and SMTPUTF8, no login
    SmtpSink plain_; // the classic server: no encryption, no login, no SMTPUTF8

    // Start returns an error text, which is empty on success.
    static QString Started(SmtpSink& sink, SmtpSink::Options options) {
        return sink.Start(options);
    }

    // Options for a sink that encrypts in the given mode with the issued certificate and key, and
    // requires the test login given as user, colon, password.
    SmtpSink::Options Secure(const QString& security, const TestCertificates::Issued& issued) {
        SmtpSink::Options options;
        options.security = security;
        options.certificate = issued.certificate;
        options.key = issued.key;
        options.login = kUser + ':' + kPassword;
        return options;
    }

private slots:
    // Runs once before all tests. Time is set to UTC, the authority is made, and then the
    // certificates are issued. Each QVERIFY2 ends the test case on a non-empty error, so no sink
    // is started with a missing certificate.
    void initTestCase() {
        orvtest::UseUtc();
        QString error = certificates_.MakeAuthority();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The third argument is true only for selfSigned_, which asks for a self-signed
        // certificate instead of one from the authority.
        localhost_ =
            certificates_.Issue("localhost", {"DNS:localhost", "IP:127.0.0.1"}, false, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        otherName_ = certificates_.Issue("other.example", {"DNS:other.example"}, false, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        selfSigned_ = certificates_.Issue("localhost", {"DNS:localhost"}, true, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // Variants built on Secure: loginOnly_ turns PLAIN off, clear_ has no encryption but takes
        // a login in the clear, and utf8_ drops the login and offers SMTPUTF8.
        SmtpSink::Options loginOnly = Secure("starttls", localhost_);
        loginOnly.noPlain = true;
        SmtpSink::Options clear;
        clear.login = kUser + ':' + kPassword;
        clear.authInTheClear = true;
        SmtpSink::Options utf8 = Secure("starttls", localhost_);
        utf8.login.clear();
        utf8.smtpUtf8 = true;
        // Starts every sink in turn with its options. The first failed start aborts initTestCase,
        // and the sinks after it are never started.
        for (auto [sink, options] : {std::pair{&starttls_, Secure("starttls", localhost_)},
                                     {&tls_, Secure("tls", localhost_)},
                                     {&loginOnly_, loginOnly},
                                     {&otherNameTls_, Secure("tls", otherName_)},
                                     {&otherNameStartTls_, Secure("starttls", otherName_)},
                                     {&selfSignedTls_, Secure("tls", selfSigned_)},
                                     {&clear_, clear},
                                     {&utf8_, utf8},
                                     {&plain_, SmtpSink::Options{}}}) {
            error = Started(*sink, options);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
    }

    // A send that logs in and arrives, over STARTTLS and over TLS from the start, to
    // the server by name and by address: the certificate holds both.
    void loginAndArrive_data() {
        // The security mode is stored as an int and cast back to SmtpSecurity in the test.
        QTest::addColumn<int>("security");
        QTest::addColumn<QString>("server");
        QTest::newRow("STARTTLS, by name") << int(SmtpSecurity::StartTls) << "localhost";
        QTest::newRow("STARTTLS, by address") << int(SmtpSecurity::StartTls) << "127.0.0.1";
        QTest::newRow("TLS, by name") << int(SmtpSecurity::Tls) << "localhost";
        QTest::newRow("TLS, by address") << int(SmtpSecurity::Tls) << "127.0.0.1";
    }
    void loginAndArrive() {
        QFETCH(int, security);
        QFETCH(QString, server);
        // Not every machine resolves the name (a bare build system may not).
        if (server == "localhost" && QHostInfo::fromName(server).addresses().isEmpty())
            QSKIP("this machine does not resolve localhost");
        // TLS rows use the sink that encrypts from the start, and the other rows use the STARTTLS
        // sink. Both serve localhost_, which is valid for the name and for the address.
        SmtpSink& sink = SmtpSecurity(security) == SmtpSecurity::Tls ? tls_ : starttls_;
        const std::size_t before = sink.Messages().size();
        const int commandsBefore = int(sink.Commands().size());
        CSendRequest request = Request(sink.Port(), SmtpSecurity(security), server.toStdString());
        // Trusts only the test authority, which signed the sinks' certificates.
        request.trustedCertificates = certificates_.AuthorityPem();
        const auto secrets = Keyring(server);
        RecordingProgress progress;
        Told told;
        const CSendResult result = SendMail(request, progress, told.Sink(), secrets.get(), 0ms);
        QCOMPARE(told.texts, QStringList());
        QCOMPARE(result.outcome, SendOutcome::Sent);
        // These two statuses show that the password was read from the keyring and that a login was
        // attempted.
        QVERIFY(SawStatus(progress, "Status: Reading the password from the keyring..."));
        QVERIFY(SawStatus(progress, "Status: Logging in as ann..."));
        const auto messages = sink.Messages();
        QCOMPARE(messages.size(), before + 1);
        QCOMPARE(messages.back().mailFrom, QStringLiteral("ann@example.org"));
        QCOMPARE(messages.back().rcptTos, QStringList{"bob@example.org"});
        // The sink records user, password and verdict separated by blanks. A match shows that the
        // password, with its non-ASCII letter and its blank, arrived intact.
        QCOMPARE(sink.Logins().back(), kUser + ' ' + kPassword + QStringLiteral(" ok"));
        // Every message has an identity of its own.
        QVERIFY(QRegularExpression(QStringLiteral("\r\nMessage-ID: <[0-9a-f]{32}\\.orvanta@"
                                                  "example\\.org>\r\n"))
                    .match(QString::fromStdString(messages.back().raw))
                    .hasMatch());
        // Only this send's commands, reduced to verbs. Over STARTTLS, EHLO is expected a second
        // time once encryption has begun, and AUTH comes only after that.
        const QStringList commands = Verbs(sink.Commands().mid(commandsBefore));
        const QStringList expected =
            SmtpSecurity(security) == SmtpSecurity::Tls
                ? QStringList{"EHLO", "AUTH", "MAIL", "RCPT", "DATA", "QUIT"}
                : QStringList{"EHLO", "STARTTLS", "EHLO", "AUTH", "MAIL", "RCPT", "DATA", "QUIT"};
        QCOMPARE(commands, expected);
        // Exactly one AUTH, and it uses PLAIN, because this sink offers PLAIN.
        QCOMPARE(
            sink.Commands().mid(commandsBefore).filter(QRegularExpression("^AUTH PLAIN ")).size(),
            1);
    }

    // A server that offers LOGIN alone gets the login that way.
    void loginByLogin() {
        const std::size_t before = loginOnly_.Messages().size();
        CSendRequest request = Request(loginOnly_.Port(), SmtpSecurity::StartTls);
        request.trustedCertificates = certificates_.AuthorityPem();
        const auto secrets = Keyring();
        RecordingProgress progress;
        Told told;
        QCOMPARE(SendMail(request, progress, told.Sink(), secrets.get(), 0ms).outcome,
                 SendOutcome::Sent);
        QCOMPARE(told.texts, QStringList());
        QCOMPARE(loginOnly_.Messages().size(), before + 1);
        // The sink records AUTH LOGIN with no argument after it, so the full command list can be
        // searched for it directly.
        QVERIFY(loginOnly_.Commands().contains(QStringLiteral("AUTH LOGIN")));
        QCOMPARE(loginOnly_.Logins().back(), kUser + ' ' + kPassword + QStringLiteral(" ok"));
    }

    // A wrong password: the user reads that the login was refused, and the server's
    // own words; nothing is sent.
    void wrongPassword_data() {
        QTest::addColumn<int>("security");
        QTest::newRow("STARTTLS") << int(SmtpSecurity::StartTls);
        QTest::newRow("TLS") << int(SmtpSecurity::Tls);
    }
    void wrongPassword() {
        QFETCH(int, security);
        SmtpSink& sink = SmtpSecurity(security) == SmtpSecurity::Tls ? tls_ : starttls_;
        const std::size_t before = sink.Messages().size();
        CSendRequest request = Request(sink.Port(), SmtpSecurity(security));
        request.trustedCertificates = certificates_.AuthorityPem();
        const auto secrets = Keyring("127.0.0.1", QStringLiteral("wrong"));
        RecordingProgress progress;
        Told told;
        QCOMPARE(SendMail(request, progress, told.Sink(), secrets.get(), 0ms).outcome,
                 SendOutcome::Failed);
        QCOMPARE(told.texts.size(), 1);
        // The text is expected to read: the refusal text, the quoted login, its ending, the
        // server-said text, and then the server's reply, starting with code 535.
        QVERIFY2(told.texts[0].startsWith(Q(composetext::kLoginRefused) + "\"ann\"" +
                                          Q(composetext::kLoginRefusedEnd) +
                                          Q(composetext::kServerSaid) + "535 "),
                 qPrintable(told.texts[0]));
        // The text shown to the user must not contain the password that was tried.
        QVERIFY(!told.texts[0].contains(QStringLiteral("wrong")));
        QCOMPARE(sink.Messages().size(), before);
        QCOMPARE(sink.Logins().back(), QStringLiteral("ann wrong refused"));
        // Takes the verbs after the last AUTH and requires that there is no MAIL among them, so
        // nothing was submitted after the refusal.
        QVERIFY(!Verbs(sink.Commands())
                     .mid(Verbs(sink.Commands()).lastIndexOf("AUTH"))
                     .contains(QStringLiteral("MAIL")));
    }

    // A certificate for another name, or one nobody the client trusts has signed:
    // refused with the reason, before any command (over TLS) or before anything but
    // STARTTLS, and never a password.
    void certificateRefused_data() {
        // Columns: which picks the sink and mode, trustTheCa decides whether the request carries
        // the authority, reason is the name the refusal must quote, and commands lists the verbs
        // the sink may have seen.
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("trustTheCa");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("another name, TLS")
            << "other name TLS" << true << "other.example" << QStringList{};
        QTest::newRow("another name, STARTTLS")
            << "other name STARTTLS" << true << "other.example" << QStringList{"EHLO", "STARTTLS"};
        // The self-signed certificate names localhost, but the authority the client trusts did not
        // sign it, so it is refused even with that authority given.
        QTest::newRow("self-signed") << "self-signed" << true << "localhost" << QStringList{};
        // The system's store does not know the test's CA: what the server shows is
        // checked there, and nowhere else, unless a test says so.
        QTest::newRow("the system's store")
            << "trusted only by the test" << false << "localhost" << QStringList{};
    }
    void certificateRefused() {
        QFETCH(QString, which);
        QFETCH(bool, trustTheCa);
        QFETCH(QString, reason);
        QFETCH(QStringList, commands);
        // Any other value of which falls through to tls_. Its certificate is valid, but that row
        // leaves the authority out, so only the system's store is consulted.
        SmtpSink& sink = which == "other name TLS"        ? otherNameTls_
                         : which == "other name STARTTLS" ? otherNameStartTls_
                         : which == "self-signed"         ? selfSignedTls_
                                                          : tls_;
        // Only the other-name STARTTLS row uses STARTTLS. Every other row encrypts from the start.
        const SmtpSecurity security =
            which == "other name STARTTLS" ? SmtpSecurity::StartTls : SmtpSecurity::Tls;
        const std::size_t before = sink.Messages().size();
        const int commandsBefore = int(sink.Commands().size());
        const int loginsBefore = int(sink.Logins().size());
        CSendRequest request = Request(sink.Port(), security);
        if (trustTheCa)
            request.trustedCertificates = certificates_.AuthorityPem();
        const auto secrets = Keyring();
        RecordingProgress progress;
        Told told;
        QCOMPARE(SendMail(request, progress, told.Sink(), secrets.get(), 0ms).outcome,
                 SendOutcome::Failed);
        QCOMPARE(told.texts.size(), 1);
        // The reason sits between the refusal text and its ending, and names what the certificate
        // was issued for.
        QVERIFY2(told.texts[0].startsWith(Q(mailtext::kCertificateRefused)),
                 qPrintable(told.texts[0]));
        QVERIFY2(told.texts[0].contains("showed a certificate for " + reason),
                 qPrintable(told.texts[0]));
        QVERIFY(told.texts[0].endsWith(Q(mailtext::kCertificateRefusedEnd)));
        // No login status was recorded, so the password was never offered.
        QVERIFY(!SawStatus(progress, "Status: Logging in"));
        QCOMPARE(sink.Messages().size(), before);
        QCOMPARE(int(sink.Logins().size()), loginsBefore);
        // QTRY_COMPARE polls, because the sink may record commands after the client has already
        // given up. Over TLS nothing is expected, and over STARTTLS only EHLO and STARTTLS.
        QTRY_COMPARE(Verbs(sink.Commands().mid(commandsBefore)), commands);
    }

    // STARTTLS required and not offered: the connection ends at once, and the
    // password never leaves, though the server would take it in the clear.
    void noStartTlsWhenRequired() {
        // clear_ offers no STARTTLS but would accept a login without encryption.
        const std::size_t before = clear_.Messages().size();
        const int commandsBefore = int(clear_.Commands().size());
        CSendRequest request = Request(clear_.Port(), SmtpSecurity::StartTls);
        request.trustedCertificates = certificates_.AuthorityPem();
        const auto secrets = Keyring();
        RecordingProgress progress;
        Told told;
        QCOMPARE(SendMail(request, progress, told.Sink(), secrets.get(), 0ms).outcome,
                 SendOutcome::Failed);
        QCOMPARE(told.texts, QStringList{Q(mailtext::kNoStartTls)});
        QCOMPARE(clear_.Messages().size(), before);
        QCOMPARE(clear_.Logins(), QStringList());
        // Only EHLO and then QUIT: no AUTH and no MAIL, even though the server would accept them.
        QCOMPARE(clear_.Commands().mid(commandsBefore), (QStringList{"EHLO", "QUIT"}));
    }

    // A login in the clear goes to this computer only.
    void loginInTheClearOnlyToThisComputer() {
        {
            const std::size_t before = clear_.Messages().size();
            // Over loopback, with no encryption, the login is expected to go through and the
            // message to arrive.
            CSendRequest request = Request(clear_.Port(), SmtpSecurity::None, "127.0.0.1");
            const auto secrets = Keyring("127.0.0.1");
            RecordingProgress progress;
            Told told;
            QCOMPARE(SendMail(request, progress, told.Sink(), secrets.get(), 0ms).outcome,
                     SendOutcome::Sent);
            QCOMPARE(told.texts, QStringList());
            QCOMPARE(clear_.Messages().size(), before + 1);
            QCOMPARE(clear_.Logins().back(), kUser + ' ' + kPassword + QStringLiteral(" ok"));
        }
        const QString outside = OutsideAddress();
        if (outside.isEmpty())
            QSKIP("This machine has no address but loopback");
        // A second sink set up like clear_ but bound to this machine's outside address. It is
        // started here and lives only for this test.
        SmtpSink away;
        SmtpSink::Options options;
        options.login = kUser + ':' + kPassword;
        options.authInTheClear = true;
        options.host = outside;
        const QString error = away.Start(options);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        CSendRequest request = Request(away.Port(), SmtpSecurity::None, outside.toStdString());
        const auto secrets = Keyring(outside);
        RecordingProgress progress;
        Told told;
        // The same computer, but reached through an address that is not loopback, so logging in
        // without encryption must be refused.
        QCOMPARE(SendMail(request, progress, told.Sink(), secrets.get(), 0ms).outcome,
                 SendOutcome::Failed);
        QCOMPARE(told.texts, QStringList{Q(mailtext::kLoginUnencrypted)});
        QCOMPARE(away.Logins(), QStringList());
        // The whole list is compared because away is new: it saw only EHLO and QUIT.
        QCOMPARE(away.Commands(), (QStringList{"EHLO", "QUIT"}));
        QVERIFY(away.Messages().empty());
    }

    // The password comes from the keyring, on the sending thread, before anything
    // is said to the server; without it nothing is.
    void passwordNotInTheKeyring_data() {
        QTest::addColumn<int>("state"); // 0 none kept, 1 keyring fails, 2 no keyring
        QTest::addColumn<QString>("told");
        // The expected text quotes both the login and the server.
        QTest::newRow("none kept") << 0
                                   << Q(composetext::kNoPasswordKept) + "\"ann\" at \"127.0.0.1\"" +
                                          Q(composetext::kNoPasswordKeptEnd);
        QTest::newRow("keyring fails")
            << 1 << Q(composetext::kKeyringFailed) + QStringLiteral("The keyring is locked.");
        QTest::newRow("no keyring") << 2 << Q(composetext::kNoKeyring);
    }
    void passwordNotInTheKeyring() {
        QFETCH(int, state);
        QFETCH(QString, told);
        // Only records whether anyone connected, which proves that each failure happened before
        // any network contact.
        QuietListener listener;
        CSendRequest request = Request(listener.Port(), SmtpSecurity::StartTls);
        orvtest::FakeSecretStore secrets;
        // The only kept password is for another server, so state 0 finds nothing for 127.0.0.1.
        // State 1 makes the store fail with a message, and state 2 passes no store at all.
        secrets.secrets.insert(SmtpSecretKey(kUser, "elsewhere.example"), kPassword);
        if (state == 1)
            secrets.failWith = QStringLiteral("The keyring is locked.");
        RecordingProgress progress;
        Told texts;
        QCOMPARE(
            SendMail(request, progress, texts.Sink(), state == 2 ? nullptr : &secrets, 0ms).outcome,
            SendOutcome::Failed);
        QCOMPARE(texts.texts, QStringList{told});
        QVERIFY(!listener.WasContacted());
    }

    // Bcc recipients are in the envelope and in no header; hidden recipients alone
    // make the To line "undisclosed-recipients:;".
    void bccInTheEnvelopeOnly_data() {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("bcc");
        QTest::addColumn<QStringList>("rcptTos");
        QTest::addColumn<QString>("toLine");
        QTest::newRow("To and Bcc")
            << "Bob <bob@example.org>"
            << "cy@example.org, Dee Vee <dee@example.org>"
            << QStringList{"bob@example.org", "cy@example.org", "dee@example.org"}
            << "To: Bob  <bob@example.org>";
        QTest::newRow("Bcc alone")
            << ""
            << "bob@example.org,cy@example.org" << QStringList{"bob@example.org", "cy@example.org"}
            << "To: undisclosed-recipients:;";
    }
    void bccInTheEnvelopeOnly() {
        QFETCH(QString, to);
        QFETCH(QString, bcc);
        QFETCH(QString, toLine);
        const std::size_t before = plain_.Messages().size();
        // plain_ needs no login, so the login is cleared. RunSendJob takes no keyring.
        CSendRequest request = Request(plain_.Port(), SmtpSecurity::None, "127.0.0.1");
        request.login.clear();
        request.to = to.toStdString();
        request.bcc = bcc.toStdString();
        RecordingProgress progress;
        Told told;
        QCOMPARE(RunSendJob(request, progress, told.Sink(), 0ms), SendOutcome::Sent);
        QCOMPARE(told.texts, QStringList());
        const auto messages = plain_.Messages();
        QCOMPARE(messages.size(), before + 1);
        // QTEST compares against the rcptTos column of the current row: every To and Bcc address
        // is in the envelope.
        QTEST(messages.back().rcptTos, "rcptTos");
        const std::string& raw = messages.back().raw;
        // The header runs up to the blank line and keeps the CRLF that ends its last line, so the
        // search below can require CRLF on both sides of the To line.
        const std::string header = raw.substr(0, raw.find("\r\n\r\n") + 2);
        QVERIFY2(header.find("\r\n" + toLine.toStdString() + "\r\n") != std::string::npos,
                 header.c_str());
        // Neither the hidden addresses, the display name of a hidden recipient, nor a Bcc header
        // may appear in the header, in either case.
        for (const char* hidden : {"cy@", "dee@", "Dee", "Bcc", "bcc"})
            QVERIFY2(header.find(hidden) == std::string::npos, hidden);
        // With no To, the address that the other row puts in To is hidden as well.
        if (to.isEmpty())
            QVERIFY(header.find("bob@") == std::string::npos);
    }

    // One by one over one connection: a refused recipient is left out and listed
    // with the server's reason; the others get theirs, each a message of its own;
    // the login is made once.
    void oneByOneSkipsARefusedAddress() {
        const std::size_t before = starttls_.Messages().size();
        const int loginsBefore = int(starttls_.Logins().size());
        CSendRequest request = Request(starttls_.Port(), SmtpSecurity::StartTls);
        request.trustedCertificates = certificates_.AuthorityPem();
        // Three recipients over one connection. The sink refuses the middle one.
        request.eachTo = {"Bob <bob@example.org>", "Nobody <nobody@unknown.test>",
                          "Cy <cy@example.org>"};
        const auto secrets = Keyring();
        RecordingProgress progress;
        Told told;
        const CSendResult result = SendMail(request, progress, told.Sink(), secrets.get(), 0ms);
        QCOMPARE(told.texts, QStringList());
        // The outcome is Failed even though two messages went. The refusal is reported in notSent
        // and not as a user text.
        QCOMPARE(result.outcome, SendOutcome::Failed);
        QCOMPARE(result.sent, std::size_t(2));
        QCOMPARE(result.notSent.size(), std::size_t(1));
        QCOMPARE(result.notSent[0].to, std::string("Nobody <nobody@unknown.test>"));
        // The reason carries the server's reply code and the refused address.
        QVERIFY2(result.notSent[0].reason.find("550 5.1.1 <nobody@unknown.test>") !=
                     std::string::npos,
                 result.notSent[0].reason.c_str());
        const auto messages = starttls_.Messages();
        QCOMPARE(messages.size(), before + 2);
        QCOMPARE(messages[before].rcptTos, QStringList{"bob@example.org"});
        QCOMPARE(messages[before + 1].rcptTos, QStringList{"cy@example.org"});
        // The second message's To header names only its own recipient, with its display name.
        QCOMPARE(messages[before + 1].to,
                 (std::vector<SmtpSink::Mailbox>{{"Cy", "cy@example.org"}}));
        QVERIFY(messages[before].raw.find("Message-ID: <") != std::string::npos);
        // One login for all three messages, because they share one connection.
        QCOMPARE(int(starttls_.Logins().size()), loginsBefore + 1);
        // The progress status gives each recipient's position and the total, counting the refused
        // one.
        QVERIFY(SawStatus(progress, "Status: Sending message 3 of 3 to Cy <cy@example.org>..."));
    }

    // All of one by one sent: Sent, nothing listed.
    void oneByOneAllSent() {
        const std::size_t before = plain_.Messages().size();
        CSendRequest request = Request(plain_.Port(), SmtpSecurity::None, "127.0.0.1");
        request.login.clear();
        request.eachTo = {"bob@example.org", "cy@example.org"};
        RecordingProgress progress;
        Told told;
        // No keyring is given, because no login is needed.
        const CSendResult result = SendMail(request, progress, told.Sink(), nullptr, 0ms);
        QCOMPARE(result.outcome, SendOutcome::Sent);
        QCOMPARE(result.sent, std::size_t(2));
        QVERIFY(result.notSent.empty());
        QCOMPARE(told.texts, QStringList());
        QCOMPARE(plain_.Messages().size(), before + 2);
    }

    // An address beyond ASCII: with SMTPUTF8 it goes; without, the user reads which
    // address could not be taken, and one by one the others still go.
    void addressBeyondAscii() {
        // UTF-8 bytes for an address with a non-ASCII letter in the local part.
        const std::string wide = "j\xc3\xb6rg@example.org";
        {
            const std::size_t before = utf8_.Messages().size();
            CSendRequest request = Request(utf8_.Port(), SmtpSecurity::StartTls);
            request.login.clear();
            request.trustedCertificates = certificates_.AuthorityPem();
            request.to = "J\xc3\xb6rg <" + wide + ">";
            RecordingProgress progress;
            Told told;
            QCOMPARE(RunSendJob(request, progress, told.Sink(), 0ms), SendOutcome::Sent);
            QCOMPARE(told.texts, QStringList());
            QCOMPARE(utf8_.Messages().size(), before + 1);
            QCOMPARE(utf8_.Messages().back().rcptTos, QStringList{QString::fromStdString(wide)});
            // MAIL is recorded without arguments, so the sink's command list can be searched for
            // it directly.
            QVERIFY(utf8_.Commands().contains(QStringLiteral("MAIL")));
        }
        // The expected refusal: the constant, the quoted address, and the ending text.
        const QString refused = Q(mailtext::kNeedsSmtpUtf8) + "\"" + QString::fromStdString(wide) +
                                "\"" + Q(mailtext::kNeedsSmtpUtf8End);
        {
            const std::size_t before = plain_.Messages().size();
            CSendRequest request = Request(plain_.Port(), SmtpSecurity::None, "127.0.0.1");
            request.login.clear();
            // One message for two recipients. When one address cannot be taken, the whole message
            // stays unsent and the user is told.
            request.to = "bob@example.org, " + wide;
            RecordingProgress progress;
            Told told;
            QCOMPARE(RunSendJob(request, progress, told.Sink(), 0ms), SendOutcome::Failed);
            QCOMPARE(told.texts, QStringList{refused});
            QCOMPARE(plain_.Messages().size(), before);
        }
        const std::size_t before = plain_.Messages().size();
        CSendRequest request = Request(plain_.Port(), SmtpSecurity::None, "127.0.0.1");
        request.login.clear();
        // One by one, with the non-ASCII address first. It lands in notSent with the same text,
        // the other message still goes, and no user text is shown.
        request.eachTo = {wide, "bob@example.org"};
        RecordingProgress progress;
        Told told;
        const CSendResult result = SendMail(request, progress, told.Sink(), nullptr, 0ms);
        QCOMPARE(told.texts, QStringList());
        QCOMPARE(result.sent, std::size_t(1));
        QCOMPARE(result.notSent.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(result.notSent[0].reason), refused);
        QCOMPARE(plain_.Messages().size(), before + 1);
        QCOMPARE(plain_.Messages().back().rcptTos, QStringList{"bob@example.org"});
    }

    // What a server answers to STARTTLS is the last thing read in the clear: bytes
    // after it (put there by someone in between) end the connection.
    void noCommandsSmuggledPastStartTls() {
        // Replies are given in order, and each ReadLine waits for one client line. The reply to
        // STARTTLS carries extra capability lines in the same write, after the 220.
        ScriptedServer server;
        server.Say("220 hi\r\n")
            .ReadLine()
            .Say("250-hi\r\n250 STARTTLS\r\n")
            .ReadLine()
            .Say("220 go ahead\r\n250-evil\r\n250 AUTH PLAIN\r\n")
            .ReadToClose()
            .Start();
        CSmtpLink link;
        link.SetGreetingDelay(0ms);
        link.SetIdleTimeout(5s);
        link.SetSecurity(SmtpSecurity::StartTls);
        QVERIFY(!link.OpenSession("127.0.0.1", server.Port()));
        // SecurityFailed marks this as a refusal on security grounds, not just a session that
        // failed to open.
        QVERIFY(link.SecurityFailed());
        QCOMPARE(link.Messages(), std::vector<std::string>{Str(mailtext::kStartTlsInjected)});
        const std::string received = server.Received();
        // The client sent EHLO first and nothing after STARTTLS, so it began no handshake once the
        // extra bytes arrived.
        QVERIFY(received.rfind("EHLO ", 0) == 0);
        QVERIFY(received.ends_with("\r\nSTARTTLS\r\n"));
    }

    // A server that does not know EHLO gets HELO, and without STARTTLS on offer the
    // connection ends there.
    void ehloRefusedThenHelo() {
        // EHLO gets 500, HELO gets 250, and QUIT gets 221.
        ScriptedServer server;
        server.Say("220 hi\r\n")
            .ReadLine()
            .Say("500 what?\r\n")
            .ReadLine()
            .Say("250 hello\r\n")
            .ReadLine()
            .Say("221 bye\r\n")
            .ReadToClose()
            .Start();
        CSmtpLink link;
        link.SetGreetingDelay(0ms);
        link.SetIdleTimeout(5s);
        link.SetSecurity(SmtpSecurity::StartTls);
        QVERIFY(!link.OpenSession("127.0.0.1", server.Port()));
        QCOMPARE(link.Messages(), std::vector<std::string>{Str(mailtext::kNoStartTls)});
        // Exactly three lines: EHLO and HELO, each with one argument, and then QUIT.
        QRegularExpression form(QStringLiteral("^EHLO \\S+\r\nHELO \\S+\r\nQUIT\r\n$"));
        QVERIFY(form.match(QString::fromStdString(server.Received())).hasMatch());
    }

    // Capabilities as servers write them, the old "AUTH=" form included; a server
    // whose only logins Orvanta does not know is told so, by name.
    void unknownLoginMechanisms() {
        // The capabilities mix the AUTH= form with a lowercase AUTH line that names CRAM-MD5
        // again.
        ScriptedServer server;
        server.Say("220 hi\r\n")
            .ReadLine()
            .Say("250-hi there\r\n250-SIZE 1000\r\n250-AUTH=CRAM-MD5\r\n250 auth xoauth2 "
                 "cram-md5\r\n")
            .ReadLine()
            .Say("221 bye\r\n")
            .ReadToClose()
            .Start();
        CSmtpLink link;
        link.SetGreetingDelay(0ms);
        link.SetIdleTimeout(5s);
        // No security mode is set here, so the session is expected to open with no encryption.
        link.SetExtensionsWanted(true);
        QVERIFY(link.OpenSession("127.0.0.1", server.Port()));
        // The mechanisms are expected in upper case, each once, even though CRAM-MD5 appears in
        // both lines.
        QCOMPARE(link.Capabilities().authMechanisms,
                 (std::vector<std::string>{"CRAM-MD5", "XOAUTH2"}));
        QVERIFY(!link.Capabilities().startTls);
        // Authenticate fails without counting as a refused login. The server never sees an AUTH,
        // and the message names the mechanisms on offer.
        QVERIFY(!link.Authenticate("ann", "pw"));
        QVERIFY(!link.LoginRefused());
        QCOMPARE(link.Messages(),
                 std::vector<std::string>{Str(mailtext::kNoKnownLogin) + "CRAM-MD5 XOAUTH2" +
                                          Str(mailtext::kNoKnownLoginEnd)});
        link.CloseSession();
        QVERIFY(server.Received().find("AUTH") == std::string::npos);
    }

    // TLS from the start against a server that speaks plain SMTP there (the wrong
    // port): a clear message, not a hang.
    void tlsToAPlainServer() {
        // plain_ answers in plain SMTP, so the TLS handshake gets a greeting instead of a
        // handshake reply.
        CSendRequest request = Request(plain_.Port(), SmtpSecurity::Tls, "127.0.0.1");
        request.login.clear();
        request.trustedCertificates = certificates_.AuthorityPem();
        RecordingProgress progress;
        Told told;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(RunSendJob(request, progress, told.Sink(), 0ms), SendOutcome::Failed);
        // The failure must come within 15 seconds rather than waiting for a long timeout.
        QVERIFY(clock.elapsed() < 15000);
        QCOMPARE(told.texts.size(), 1);
        QVERIFY2(told.texts[0].startsWith(Q(mailtext::kTlsFailed)), qPrintable(told.texts[0]));
        QVERIFY(told.texts[0].endsWith(Q(mailtext::kTlsFailedEnd)));
    }

    // A server that never answers the encryption: the idle time ends the wait, and
    // Cancel ends it at once, without a word.
    void silentEncryption() {
        {
            // The server only reads and never writes, so the TLS handshake gets no answer.
            ScriptedServer server;
            server.ReadToClose().Start();
            CSmtpLink link;
            link.SetGreetingDelay(0ms);
            // A 1-second idle timeout keeps the first half short, and its message says the server
            // did not answer.
            link.SetIdleTimeout(1s);
            link.SetSecurity(SmtpSecurity::Tls);
            QVERIFY(!link.OpenSession("127.0.0.1", server.Port()));
            QCOMPARE(link.Messages(), std::vector<std::string>{Str(mailtext::kTlsFailed) +
                                                               "the server did not answer" +
                                                               Str(mailtext::kTlsFailedEnd)});
        }
        ScriptedServer server;
        server.ReadToClose().Start();
        CSmtpLink link;
        link.SetGreetingDelay(0ms);
        // The idle timeout is long here, so only the stop check, which turns true after 300 ms,
        // can end the wait. Stopped is set, the wait ends well inside 10 seconds, and no message
        // is left.
        link.SetIdleTimeout(60s);
        link.SetSecurity(SmtpSecurity::Tls);
        QElapsedTimer clock;
        clock.start();
        link.SetStopCheck([&clock] { return clock.elapsed() > 300; });
        QVERIFY(!link.OpenSession("127.0.0.1", server.Port()));
        QVERIFY(link.Stopped());
        QVERIFY(clock.elapsed() < 10000);
        QCOMPARE(link.Messages(), std::vector<std::string>{});
    }
};

// Runs the tests without a GUI application. The moc include provides the Q_OBJECT code for the
// class defined in this file.
QTEST_GUILESS_MAIN(TestMailSecurity)
#include "tst_mailsecurity.moc"
