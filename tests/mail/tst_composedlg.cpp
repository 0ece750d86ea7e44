/*
 * Drives the compose window end to end: each test opens a CComposeDlg through Open with a fake
 * host, a scripted prompter and a fixed clock, works its controls as a user would, and checks what
 * reached a server and which boxes the user saw. One SmtpSink, started in initTestCase, serves the
 * whole class, so tests compare message counts with a count taken just before sending rather than
 * with absolute numbers. Tests needing odd server behaviour start their own ScriptedServer,
 * SmtpSink or QuietListener and point the settings at its port. init gives each test fresh
 * settings, prompter and host; cleanup checks the thread of every box and deletes leftover
 * windows.
 */
#include "FakeComposeHost.h"
#include "FakeSecretStore.h"
#include "FixedClock.h"
#include "QuietListener.h"
#include "ScriptedServer.h"
#include "SmtpSink.h"
#include "TestCertificates.h"
#include "TestFiles.h"
#include "ThreadPrompter.h"
#include "controls/ControlId.h"
#include "mail/AttachFilesDlg.h"
#include "mail/ComposeDlg.h"
#include "mail/ComposeTexts.h"
#include "mail/MailMessages.h"
#include "mail/MailSettings.h"
#include "mail/SendingDlg.h"
#include "settings/SettingsKey.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// The explicit length lets the text be any string_view, with no terminating null needed.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

CEntry Person(std::string first, std::string last, std::string email) {
    CEntry entry;
    entry.SetFirstName(std::move(first));
    entry.SetLastName(std::move(last));
    entry.SetEmailAddress(std::move(email));
    return entry;
}

// Written as the user's signature; with "Include signature" checked the first part ends in the
// body, two blank lines, this text and a final CR LF, e.g. "Body\r\n\r\n\r\n" + kSignature +
// "\r\n".
const std::string kSignature = "--\r\nMe, at home";

// Writes the account values that CMailSettings::Load reads when a window opens; a test that calls
// it again after init rewrites the same keys before opening its window. An empty feedback value
// leaves no feedback address.
void WriteSettings(const QString& server, std::uint16_t port, const QString& feedback = {},
                   const QString& userName = QStringLiteral("Me")) {
    CSettingsKey key;
    key.Open(CSettingsKey::CurrentUser, kOrvantaKey);
    key.WriteString("User Name", userName);
    key.WriteString("Email", "me@example.org");
    key.WriteString("SMTP", server);
    key.WriteDword("SMTP Port", port);
    key.WriteString("Signature", QString::fromStdString(kSignature));
    key.WriteString("Feedback Address", feedback);
}

// Gives null when no control has the id or the control is not a T, since qobject_cast of a wrong
// type or of null is null.
template <typename T> T* Find(CComposeDlg& window, int id) {
    return qobject_cast<T*>(window.Control(id));
}

// A given seed always yields the same bytes, so a test can compare what arrived with what it
// wrote; each byte is drawn from 0 to 255.
std::string RandomBytes(int size, quint32 seed) {
    QRandomGenerator random(seed);
    std::string bytes(std::size_t(size), '\0');
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

} // namespace

// sink_ and clock_ live for the whole run; config_, prompter_ and host_ are replaced in init
// before each test.
class TestComposeDlg : public QObject {
    Q_OBJECT

    SmtpSink sink_;
    // Held by pointer so init can replace it; destroying the previous QTemporaryDir removes that
    // test's folder.
    std::unique_ptr<QTemporaryDir> config_;
    std::unique_ptr<ThreadPrompter> prompter_;
    orvtest::FixedClock clock_;
    std::unique_ptr<FakeComposeHost> host_;

    // The texts of every box shown so far, in order; an empty list means the user was told
    // nothing.
    QStringList Texts() const { return prompter_->fake.Texts(); }

    // Stops the whole run, with the texts of the boxes that explain why, if the window does not
    // open, since every caller needs one; the window deletes itself when it ends and cleanup
    // deletes any that are left.
    CComposeDlg& OpenNormal() {
        CComposeDlg* window = CComposeDlg::Open(ComposeMode::Normal, host_.get(), *prompter_,
                                                clock_, CMailSettings::Load(), nullptr);
        if (!window)
            qFatal("the compose window did not open: %s", qPrintable(Texts().join('|')));
        return *window;
    }

    // Ann and Cy have addresses, Bob has none.
    static std::vector<CEntry> ThreePeople() {
        return {Person("Ann", "Smith", "ann@example.org"), Person("Bob", "Jones", ""),
                Person("Cy", "Young", "cy@example.org")};
    }

    // A real mouse click, so the button acts only when visible and enabled. Tests read the server
    // right after clicking Send Now, relying on the send, sending window included, having ended
    // before the click returns.
    static void Click(CComposeDlg& window, int id) {
        QTest::mouseClick(Find<QAbstractButton>(window, id), Qt::LeftButton);
    }

private slots:
    // The shared sink is started once; if it fails, the reason is shown and no test runs.
    void initTestCase() {
        const QString error = sink_.Start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // init points the settings at the shared sink with a feedback address, so both normal and
    // feedback windows can open unless a test rewrites the settings.
    void init() {
        config_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", config_->path().toUtf8());
        WriteSettings("127.0.0.1", sink_.Port(), "Orvanta Team <team@example.org>");
        prompter_ = std::make_unique<ThreadPrompter>();
        host_ = std::make_unique<FakeComposeHost>();
    }

    // Whatever the test did, every box was shown on the user-interface thread.
    void cleanup() {
        // Checked for every test, including those that pass boxes through the sending thread.
        QVERIFY(prompter_->AllOn(QCoreApplication::instance()->thread()));
        // Only compose windows are deleted, so the next test starts with none open.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<CComposeDlg*>(widget))
                delete widget;
    }

    // From comes from the user name and address written by init, To from the selected entry as
    // "First Last <address>"; Hide recipients starts disabled because neither To All mode is
    // chosen.
    void opensWithSelectionAndAccount() {
        host_->selectedEntry = Person("Ann", "Smith", "ann@example.org");
        CComposeDlg& window = OpenNormal();
        QCOMPARE(window.windowTitle(), QStringLiteral("Orvanta Email"));
        QCOMPARE(Find<QLineEdit>(window, CComposeDlg::kIdFrom)->text(),
                 QStringLiteral("Me <me@example.org>"));
        QCOMPARE(Find<QLineEdit>(window, CComposeDlg::kIdTo)->text(),
                 QStringLiteral("Ann Smith <ann@example.org>"));
        QVERIFY(Find<QLineEdit>(window, CComposeDlg::kIdTo)->isEnabled());
        QVERIFY(Find<QPushButton>(window, CComposeDlg::kIdAdd)->isEnabled());
        QVERIFY(Find<QCheckBox>(window, CComposeDlg::kIdIncludeSignature)->isChecked());
        QVERIFY(!Find<QCheckBox>(window, CComposeDlg::kIdCopyToMyself)->isChecked());
        QVERIFY(!Find<QCheckBox>(window, CComposeDlg::kIdToAllAtOnce)->isChecked());
        QVERIFY(!Find<QCheckBox>(window, CComposeDlg::kIdToAllOneByOne)->isChecked());
        QVERIFY(Find<QLabel>(window, CComposeDlg::kIdFirstAttachment)->text().isEmpty());
        QVERIFY(Find<QLineEdit>(window, CComposeDlg::kIdBcc)->text().isEmpty());
        QVERIFY(Find<QLineEdit>(window, CComposeDlg::kIdBcc)->isEnabled());
        QVERIFY(!Find<QCheckBox>(window, CComposeDlg::kIdHideRecipients)->isChecked());
        QVERIFY(!Find<QCheckBox>(window, CComposeDlg::kIdHideRecipients)->isEnabled());
        QCOMPARE(Find<QPushButton>(window, CComposeDlg::kIdAdd)->toolTip(),
                 QStringLiteral("Add a recipient by selecting a name from the main list and "
                                "click Add button"));
        QCOMPARE(Find<QPushButton>(window, CComposeDlg::kIdAttachments)->toolTip(),
                 QStringLiteral("Add attachments to this message"));

        // Send now waits for the subject to be touched, and stays enabled after it
        // is emptied again.
        auto* send = Find<QPushButton>(window, CComposeDlg::kIdSendNow);
        QVERIFY(!send->isEnabled());
        QTest::keyClicks(Find<QLineEdit>(window, CComposeDlg::kIdSubject), "x");
        QVERIFY(send->isEnabled());
        Find<QLineEdit>(window, CComposeDlg::kIdSubject)->clear();
        QVERIFY(send->isEnabled());
    }

    // An entry without an address leaves To empty for the user to fill.
    void opensWithoutAddress() {
        host_->selectedEntry = Person("Bob", "Jones", "");
        CComposeDlg& window = OpenNormal();
        QVERIFY(Find<QLineEdit>(window, CComposeDlg::kIdTo)->text().isEmpty());
        // With no entry selected at all, To is empty too.
        host_->selectedEntry.reset();
        CComposeDlg& second = OpenNormal();
        QVERIFY(Find<QLineEdit>(second, CComposeDlg::kIdTo)->text().isEmpty());
    }

    // Feedback mode needs no host (nullptr), takes To from the feedback address, and disables
    // every control that would choose recipients.
    void feedbackMode() {
        QPointer<CComposeDlg> window = CComposeDlg::Open(ComposeMode::Feedback, nullptr, *prompter_,
                                                         clock_, CMailSettings::Load(), nullptr);
        QVERIFY(window);
        QCOMPARE(Find<QLineEdit>(*window, CComposeDlg::kIdTo)->text(),
                 QStringLiteral("Orvanta Team <team@example.org>"));
        for (int id :
             {CComposeDlg::kIdTo, CComposeDlg::kIdBcc, CComposeDlg::kIdToAllAtOnce,
              CComposeDlg::kIdToAllOneByOne, CComposeDlg::kIdAdd, CComposeDlg::kIdHideRecipients})
            QVERIFY2(!window->Control(id)->isEnabled(), qPrintable(QString::number(id)));
        Click(*window, CComposeDlg::kIdCancel);
        // QPointer turns null once the window has deleted itself; QTRY_VERIFY polls because the
        // deletion can come later through the event loop.
        QTRY_VERIFY(window.isNull());
        QCOMPARE(Texts(), QStringList());
    }

    // Mail that cannot go anywhere is said so at once, and no window opens.
    void refusesToOpen_data() {
        // Each row gives settings and mode, then the text and caption of the single warning
        // expected: an empty or blank server in either mode, port zero, or a blank feedback
        // address in feedback mode.
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("feedback");
        QTest::addColumn<bool>("feedbackMode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no server") << "" << 25 << "T <t@x>" << false << Q(composetext::kNoSmtp)
                                   << Q(composetext::kNoSmtpCaption);
        QTest::newRow("no server, feedback")
            << "" << 25 << "T <t@x>" << true << Q(composetext::kNoSmtp)
            << Q(composetext::kNoSmtpCaption);
        QTest::newRow("port zero") << "mail.example.org" << 0 << "T <t@x>" << false
                                   << Q(composetext::kBadPort) << QStringLiteral("Orvanta");
        QTest::newRow("server only blanks")
            << "  " << 25 << "T <t@x>" << false << Q(composetext::kNoSmtp)
            << Q(composetext::kNoSmtpCaption);
        QTest::newRow("no feedback address")
            << "mail.example.org" << 25 << "  " << true << Q(composetext::kNoFeedbackAddress)
            << Q(composetext::kNoFeedbackCaption);
    }
    void refusesToOpen() {
        QFETCH(QString, server);
        QFETCH(int, port);
        QFETCH(QString, feedback);
        QFETCH(bool, feedbackMode);
        // The settings are rewritten for the row before Open loads them.
        WriteSettings(server, std::uint16_t(port), feedback);
        const ComposeMode mode = feedbackMode ? ComposeMode::Feedback : ComposeMode::Normal;
        QVERIFY(!CComposeDlg::Open(mode, host_.get(), *prompter_, clock_, CMailSettings::Load(),
                                   nullptr));
        // Exactly one box, so each refusal is reported once and no second box follows.
        QCOMPARE(prompter_->fake.messages.size(), std::size_t(1));
        QTEST(prompter_->fake.messages[0].text, "text");
        QTEST(prompter_->fake.messages[0].caption, "caption");
        QCOMPARE(prompter_->fake.messages[0].icon, platform::Icon::Warning);
    }

    // The two To All boxes exclude each other by disabling: checking one disables the other and
    // To, unchecking it enables both again.
    void toAllBoxesExcludeEachOther() {
        CComposeDlg& window = OpenNormal();
        auto* atOnce = Find<QCheckBox>(window, CComposeDlg::kIdToAllAtOnce);
        auto* oneByOne = Find<QCheckBox>(window, CComposeDlg::kIdToAllOneByOne);
        auto* to = Find<QLineEdit>(window, CComposeDlg::kIdTo);
        atOnce->click();
        QVERIFY(!oneByOne->isEnabled());
        QVERIFY(!to->isEnabled());
        atOnce->click();
        QVERIFY(oneByOne->isEnabled());
        QVERIFY(to->isEnabled());
        oneByOne->click();
        QVERIFY(!atOnce->isEnabled());
        QVERIFY(!to->isEnabled());
        oneByOne->click();
        QVERIFY(atOnce->isEnabled());
        QVERIFY(to->isEnabled());
    }

    // Hiding the recipients is a choice of "To All (at once)" alone; one by one
    // each message has one recipient, and hidden ones would get every message.
    void hideAndBccFollowTheMode() {
        // Hide recipients is enabled only while "at once" is checked; "one by one" also disables
        // Bcc, and unchecking it enables Bcc again.
        CComposeDlg& window = OpenNormal();
        auto* atOnce = Find<QCheckBox>(window, CComposeDlg::kIdToAllAtOnce);
        auto* oneByOne = Find<QCheckBox>(window, CComposeDlg::kIdToAllOneByOne);
        auto* hide = Find<QCheckBox>(window, CComposeDlg::kIdHideRecipients);
        auto* bcc = Find<QLineEdit>(window, CComposeDlg::kIdBcc);
        QVERIFY(!hide->isEnabled());
        atOnce->click();
        QVERIFY(hide->isEnabled());
        QVERIFY(bcc->isEnabled());
        atOnce->click();
        QVERIFY(!hide->isEnabled());
        oneByOne->click();
        QVERIFY(!hide->isEnabled());
        QVERIFY(!bcc->isEnabled());
        oneByOne->click();
        QVERIFY(bcc->isEnabled());
    }

    // Bcc: in the envelope, in no header.
    void bccReachesTheEnvelopeOnly() {
        // A QPointer because the window deletes itself after a successful send; a plain reference
        // would then dangle.
        QPointer<CComposeDlg> window = &OpenNormal();
        Find<QLineEdit>(*window, CComposeDlg::kIdTo)->setText("Ann Smith <ann@example.org>");
        Find<QLineEdit>(*window, CComposeDlg::kIdBcc)->setText("Boss <boss@example.org>");
        QTest::keyClicks(Find<QLineEdit>(*window, CComposeDlg::kIdSubject), "Quiet copy");
        const std::size_t before = sink_.Messages().size();
        Click(*window, CComposeDlg::kIdSendNow);
        QCOMPARE(Texts(), QStringList());
        const auto messages = sink_.Messages();
        QCOMPARE(messages.size(), before + 1);
        QCOMPARE(messages.back().rcptTos, (QStringList{"ann@example.org", "boss@example.org"}));
        const std::string& raw = messages.back().raw;
        // The header is everything before the first empty line; the Bcc address must appear
        // nowhere in it.
        QVERIFY(raw.substr(0, raw.find("\r\n\r\n")).find("boss") == std::string::npos);
        QTRY_VERIFY(window.isNull());
    }

    // "To All (at once)" with the recipients hidden: one message, the group in the
    // envelope, "undisclosed-recipients:;" in To, and the choice kept for the next
    // window.
    void hiddenRecipientsAtOnce() {
        // The window takes its members from the host's current group when it opens; these tests
        // fill group 0 for that.
        host_->groups[0] = {Person("Ann", "Smith", "ann@example.org"),
                            Person("Cy", "Young", "cy@example.org")};
        QPointer<CComposeDlg> window = &OpenNormal();
        Find<QCheckBox>(*window, CComposeDlg::kIdToAllAtOnce)->click();
        Find<QCheckBox>(*window, CComposeDlg::kIdHideRecipients)->click();
        Find<QCheckBox>(*window, CComposeDlg::kIdCopyToMyself)->click();
        QTest::keyClicks(Find<QLineEdit>(*window, CComposeDlg::kIdSubject), "News");
        const std::size_t before = sink_.Messages().size();
        Click(*window, CComposeDlg::kIdSendNow);
        QCOMPARE(Texts(), QStringList());
        const auto messages = sink_.Messages();
        QCOMPARE(messages.size(), before + 1);
        // The envelope lists both members and then the copy to myself, in that order.
        QCOMPARE(messages.back().rcptTos,
                 (QStringList{"ann@example.org", "cy@example.org", "me@example.org"}));
        const std::string& raw = messages.back().raw;
        // The +2 keeps the CR LF that ends the last header line, so the search for "\r\nTo:
        // ...\r\n" also matches when To comes last.
        const std::string header = raw.substr(0, raw.find("\r\n\r\n") + 2);
        QVERIFY(header.find("\r\nTo: undisclosed-recipients:;\r\n") != std::string::npos);
        QVERIFY(header.find("ann@") == std::string::npos);
        QVERIFY(header.find("cy@") == std::string::npos);
        QTRY_VERIFY(window.isNull());
        // The hidden-recipients choice is saved in the settings and preselected in the next
        // window.
        QVERIFY(CMailSettings::Load().hideRecipients);
        CComposeDlg& next = OpenNormal();
        QVERIFY(Find<QCheckBox>(next, CComposeDlg::kIdHideRecipients)->isChecked());
    }

    // One by one, a refused address is left out and the others still get theirs;
    // what did not go is listed in one box at the end, and the window keeps the
    // draft.
    void oneByOneReportsWhatWasNotSent() {
        // The sink refuses the .test address, as the reply quoted in the report below shows, and
        // accepts the other two.
        host_->groups[0] = {Person("Ann", "Smith", "ann@example.org"),
                            Person("No", "Body", "nobody@unknown.test"),
                            Person("Cy", "Young", "cy@example.org")};
        QPointer<CComposeDlg> window = &OpenNormal();
        Find<QCheckBox>(*window, CComposeDlg::kIdToAllOneByOne)->click();
        QTest::keyClicks(Find<QLineEdit>(*window, CComposeDlg::kIdSubject), "Each");
        const std::size_t before = sink_.Messages().size();
        // The timer runs while the click's modal loop turns and counts each distinct sending
        // window; one window must serve the whole walk, not one per member.
        int sendingWindows = 0;
        QPointer<CSendingDlg> last;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            auto* sending = qobject_cast<CSendingDlg*>(QApplication::activeModalWidget());
            if (sending && sending != last) {
                last = sending;
                ++sendingWindows;
            }
        });
        watch.start(5);
        Click(*window, CComposeDlg::kIdSendNow);
        watch.stop();
        QCOMPARE(sendingWindows, 1);
        const auto messages = sink_.Messages();
        QCOMPARE(messages.size(), before + 2);
        QCOMPARE(messages[before].rcptTos, QStringList{"ann@example.org"});
        QCOMPARE(messages[before + 1].rcptTos, QStringList{"cy@example.org"});
        // A single box, the summary at the end: it counts "2 of 3", names the refused member and
        // quotes the server's reply.
        QCOMPARE(prompter_->fake.messages.size(), std::size_t(1));
        const platform::MessageBox& report = prompter_->fake.messages[0];
        QVERIFY2(report.text.startsWith("The mail was sent to 2 of 3 recipients. It was not sent "
                                        "to:\n\nNo Body <nobody@unknown.test>\n    the server "
                                        "replied: 550 5.1.1 <nobody@unknown.test>: no such user"),
                 qPrintable(report.text));
        QCOMPARE(report.icon, platform::Icon::Warning);
        // Not everything went, so the window stays with its draft and the host is not told of a
        // close.
        QVERIFY(!window.isNull());
        QVERIFY(host_->closed.empty());
    }

    // The whole way as a user sets it up: STARTTLS, a login, the password in the
    // keyring read by the sending thread; the mail arrives.
    void sendsOverStartTlsWithLogin() {
        TestCertificates certificates;
        QString error = certificates.MakeAuthority();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const auto issued =
            certificates.Issue("localhost", {"DNS:localhost", "IP:127.0.0.1"}, false, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        SmtpSink server;
        SmtpSink::Options options;
        options.security = "starttls";
        options.certificate = issued.certificate;
        options.key = issued.key;
        options.login = "me@example.org:pass word";
        error = server.Start(options);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // No feedback address here; then the security value 1, which the QCOMPARE below shows to
        // mean STARTTLS, and the login name.
        WriteSettings("127.0.0.1", server.Port());
        {
            CSettingsKey key;
            key.Open(CSettingsKey::CurrentUser, kOrvantaKey);
            key.WriteDword("SMTP Security", 1);
            key.WriteString("SMTP Login", "me@example.org");
        }
        orvtest::FakeSecretStore secrets;
        // The password is filed under SmtpSecretKey of login and server; the fake store is handed
        // to Open, and cleanup checks the thread of any box this causes.
        secrets.secrets.insert(SmtpSecretKey("me@example.org", "127.0.0.1"), "pass word");
        CMailSettings settings = CMailSettings::Load();
        QCOMPARE(settings.security, SmtpSecurity::StartTls);
        // The trust store is set on the loaded settings and not written back, so only this window
        // trusts the test CA.
        settings.trustedCertificates = QString::fromStdString(certificates.AuthorityPem());
        host_->selectedEntry = Person("Ann", "Smith", "ann@example.org");
        QPointer<CComposeDlg> window = CComposeDlg::Open(
            ComposeMode::Normal, host_.get(), *prompter_, clock_, settings, nullptr, &secrets);
        QVERIFY(window);
        QTest::keyClicks(Find<QLineEdit>(*window, CComposeDlg::kIdSubject), "Secure");
        Click(*window, CComposeDlg::kIdSendNow);
        QCOMPARE(Texts(), QStringList());
        QCOMPARE(server.Messages().size(), std::size_t(1));
        QCOMPARE(server.Messages()[0].rcptTos, QStringList{"ann@example.org"});
        // The sink logged exactly one login attempt, and it was accepted.
        QCOMPARE(server.Logins(), QStringList{"me@example.org pass word ok"});
        QTRY_VERIFY(window.isNull());
    }

    // Add takes the name selected in the main list now, finds every entry of the
    // window's group that carries it and adds each address; a namesake without an
    // address is reported, once per entry.
    void addFromSelection() {
        // Cy, selected at opening, fills To; Add uses selectedName, which is still empty at the
        // first press.
        host_->selectedEntry = Person("Cy", "Young", "cy@example.org");
        host_->groups[0] = {Person("Ann", "Smith", "ann@example.org"), Person("Ann", "Smith", ""),
                            Person("Cy", "Young", "cy@example.org")};
        host_->groups[1] = {Person("Ann", "Smith", "other@example.org")};
        CComposeDlg& window = OpenNormal();
        // Group 1 holds another Ann Smith whose address must not be added, since the window keeps
        // the group it opened on.
        host_->currentGroup = 1; // the user moved on; the window keeps its group
        auto* to = Find<QLineEdit>(window, CComposeDlg::kIdTo);

        Click(window, CComposeDlg::kIdAdd); // nothing selected: nothing happens
        QCOMPARE(to->text(), QStringLiteral("Cy Young <cy@example.org>"));
        QCOMPARE(Texts(), QStringList());

        host_->selectedName = "Ann Smith";
        // Group 0 has two Ann Smith entries: the one with an address is appended after ", ", the
        // one without is reported in one box.
        Click(window, CComposeDlg::kIdAdd);
        QCOMPARE(to->text(),
                 QStringLiteral("Cy Young <cy@example.org>, Ann Smith <ann@example.org>"));
        QCOMPARE(Texts(), QStringList{Q(composetext::kNoAddress)});
        QCOMPARE(prompter_->fake.messages[0].caption, Q(composetext::kNoAddressCaption));

        to->clear();
        // A name in "Last, First" order still finds Cy's entry.
        host_->selectedName = "Young, Cy"; // as sorted by last name
        Click(window, CComposeDlg::kIdAdd);
        // Quoted, so that splitting the list at commas leaves the name whole.
        QCOMPARE(to->text(), QStringLiteral("\"Young, Cy\" <cy@example.org>"));
    }

    // Two files chosen in the attachments dialog, sent through a real server: the
    // text, the signature and both files arrive intact, and the window closes.
    void sendsWithTwoAttachments() {
        QTemporaryDir dir;
        // 30001 bytes is 3 × 10000 + 1, so its base64 ends in padding; the payload must still
        // decode to the same bytes.
        const std::string photo = RandomBytes(30001, 1);
        // CR LF text that must come back byte for byte.
        const std::string notes = "first line\r\nsecond line\r\n";
        orvtest::WriteBytes(dir.filePath("photo.jpg"), photo);
        orvtest::WriteBytes(dir.filePath("notes.txt"), notes);
        host_->selectedEntry = Person("Ann", "Smith", "ann@example.org");
        QPointer<CComposeDlg> window = &OpenNormal();
        // The fake prompter answers file requests from fileNames; the single-shot timer fires
        // inside the attachments dialog's modal loop and presses Add File twice, then OK.
        prompter_->fake.fileNames = {dir.filePath("photo.jpg"), dir.filePath("notes.txt")};
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<CAttachFilesDlg*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            for (const int id :
                 {CAttachFilesDlg::kIdAddFile, CAttachFilesDlg::kIdAddFile, CAttachFilesDlg::kIdOk})
                controls::FindControl<QPushButton>(*dialog, id)->click();
        });
        // Returns once the attachments dialog has closed; the list keeps the order added and the
        // label shows the first file.
        Click(*window, CComposeDlg::kIdAttachments);
        QCOMPARE(window->Attachments(),
                 (QStringList{dir.filePath("photo.jpg"), dir.filePath("notes.txt")}));
        QCOMPARE(Find<QLabel>(*window, CComposeDlg::kIdFirstAttachment)->text(),
                 dir.filePath("photo.jpg"));
        QCOMPARE(prompter_->fake.fileRequests.at(0).caption, QStringLiteral("Attach File"));

        QTest::keyClicks(Find<QLineEdit>(*window, CComposeDlg::kIdSubject), "Two files");
        auto* body = Find<QPlainTextEdit>(*window, CComposeDlg::kIdBody);
        // The Return becomes a CR LF line break in the sent text.
        QTest::keyClicks(body, "Hello Ann,");
        QTest::keyClick(body, Qt::Key_Return);
        QTest::keyClicks(body, "here they are.");
        const std::size_t before = sink_.Messages().size();
        Click(*window, CComposeDlg::kIdSendNow);

        QCOMPARE(Texts(), QStringList());
        const auto messages = sink_.Messages();
        QCOMPARE(messages.size(), before + 1);
        const SmtpSink::Message& stored = messages.back();
        QCOMPARE(stored.mailFrom, QStringLiteral("me@example.org"));
        QCOMPARE(stored.rcptTos, QStringList{"ann@example.org"});
        QVERIFY(stored.raw.find("\r\nSubject: Two files\r\n") != std::string::npos);
        QCOMPARE(stored.defects, QStringList());
        // Three parts: the text, then the files in the order attached; no defects means the Python
        // parser found nothing malformed.
        QCOMPARE(stored.parts.size(), std::size_t(3));
        QCOMPARE(stored.parts[0].payload,
                 "Hello Ann,\r\nhere they are.\r\n\r\n\r\n" + kSignature + "\r\n");
        QCOMPARE(stored.parts[1].fileName, QStringLiteral("photo.jpg"));
        QVERIFY(stored.parts[1].payload == photo);
        QCOMPARE(stored.parts[2].fileName, QStringLiteral("notes.txt"));
        QCOMPARE(stored.parts[2].payload, notes);

        // A successful send tells the host of the close exactly once.
        QCOMPARE(host_->closed.size(), std::size_t(1));
        QTRY_VERIFY(window.isNull());
    }

    // One message to the whole group: a member without an address is named and, once
    // the user agrees, left out, so the others get the mail; Cancel sends nothing.
    void toAllAtOnceLeavesOutMembersWithoutAddress() {
        // ThreePeople gives Bob no address, so sending at once asks whether to leave him out.
        host_->groups[0] = ThreePeople();
        CComposeDlg& window = OpenNormal();
        Find<QCheckBox>(window, CComposeDlg::kIdToAllAtOnce)->click();
        QTest::keyClicks(Find<QLineEdit>(window, CComposeDlg::kIdSubject), "To everybody");
        const std::size_t before = sink_.Messages().size();
        Click(window, CComposeDlg::kIdSendNow); // the fake answers the question with Cancel
        // One box, starting with kLeftOut and Bob's name on its own line; nothing was sent and the
        // window stays.
        QCOMPARE(Texts().size(), 1);
        QVERIFY(Texts()[0].startsWith(Q(composetext::kLeftOut) + "Bob Jones\n"));
        QCOMPARE(sink_.Messages().size(), before);
        QVERIFY(window.isVisible());

        QPointer<CComposeDlg> open = &window;
        // Ok is queued for the next question, so the second press asks again (a second box) and
        // sends to Ann and Cy only.
        prompter_->fake.answers.push_back(platform::Answer::Ok);
        Click(window, CComposeDlg::kIdSendNow);
        const auto messages = sink_.Messages();
        QCOMPARE(messages.size(), before + 1);
        QCOMPARE(messages[before].rcptTos, (QStringList{"ann@example.org", "cy@example.org"}));
        QCOMPARE(Texts().size(), 2);
        QTRY_VERIFY(open.isNull());
    }

    // One message per member of the group the window opened on, then the copy to
    // myself; the member without an address is left out.
    void toAllOneByOneGoesOnAfterFailure() {
        // Group 1 shows the walk uses the group the window opened on: Zed must get nothing.
        host_->groups[0] = ThreePeople();
        host_->groups[1] = {Person("Zed", "Other", "zed@example.org")};
        QPointer<CComposeDlg> window = &OpenNormal();
        host_->currentGroup = 1;
        Find<QCheckBox>(*window, CComposeDlg::kIdToAllOneByOne)->click();
        Find<QCheckBox>(*window, CComposeDlg::kIdCopyToMyself)->click();
        // The signature box starts checked, so this click turns it off.
        Find<QCheckBox>(*window, CComposeDlg::kIdIncludeSignature)->click(); // no signature
        QTest::keyClicks(Find<QLineEdit>(*window, CComposeDlg::kIdSubject), "Each");
        QTest::keyClicks(Find<QPlainTextEdit>(*window, CComposeDlg::kIdBody), "Just you.");
        const std::size_t before = sink_.Messages().size();
        prompter_->fake.answers.push_back(platform::Answer::Ok); // leave Bob out
        Click(*window, CComposeDlg::kIdSendNow);

        QCOMPARE(Texts().size(), 1);
        QVERIFY(Texts()[0].startsWith(Q(composetext::kLeftOut)));
        const auto messages = sink_.Messages();
        // Three messages, each with one recipient: Ann, Cy, then the copy to myself.
        QCOMPARE(messages.size(), before + 3);
        QCOMPARE(messages[before].rcptTos, QStringList{"ann@example.org"});
        QCOMPARE(messages[before + 1].rcptTos, QStringList{"cy@example.org"});
        QCOMPARE(messages[before + 2].rcptTos, QStringList{"me@example.org"});
        // The To header of a member's message is matched exactly as the window builds it.
        QVERIFY(messages[before].raw.find("\r\nTo: Ann Smith  <ann@example.org>\r\n") !=
                std::string::npos);
        // Without the signature, the copy's text is the body and one CR LF.
        QCOMPARE(messages[before + 2].parts.at(0).payload, std::string("Just you.\r\n"));
        QCOMPARE(host_->closed.size(), std::size_t(1));
        QTRY_VERIFY(window.isNull());
    }

    // After a failed send the next press starts again from the controls: the
    // signature goes out once, the To text as typed.
    void signatureOnceOnSecondTry() {
        // With two addresses in To, the refused one fails the whole send: one box for the refused
        // recipient, then one naming the failure with the server's words, and nothing stored.
        QPointer<CComposeDlg> window = &OpenNormal();
        auto* to = Find<QLineEdit>(*window, CComposeDlg::kIdTo);
        to->setText("Ann Smith <ann@example.org>, bob@unknown.test"); // refused by the server
        Find<QCheckBox>(*window, CComposeDlg::kIdCopyToMyself)->click();
        QTest::keyClicks(Find<QLineEdit>(*window, CComposeDlg::kIdSubject), "Again");
        QTest::keyClicks(Find<QPlainTextEdit>(*window, CComposeDlg::kIdBody), "Body");
        const std::size_t before = sink_.Messages().size();
        Click(*window, CComposeDlg::kIdSendNow);
        QCOMPARE(Texts().size(), 2);
        QCOMPARE(Texts()[0], Q(mailtext::kFailedRcpt));
        QVERIFY(Texts()[1].startsWith(Q(composetext::kSendFailed) + Q(composetext::kServerSaid)));
        QCOMPARE(sink_.Messages().size(), before);
        // After the failure the controls are as typed: To unchanged and the body without the
        // signature added.
        QCOMPARE(to->text(), QStringLiteral("Ann Smith <ann@example.org>, bob@unknown.test"));
        QCOMPARE(Find<QPlainTextEdit>(*window, CComposeDlg::kIdBody)->toPlainText(),
                 QStringLiteral("Body"));

        to->setText("Ann Smith <ann@example.org>");
        Click(*window, CComposeDlg::kIdSendNow);
        const auto messages = sink_.Messages();
        QCOMPARE(messages.size(), before + 1);
        QCOMPARE(messages.back().rcptTos, (QStringList{"ann@example.org", "me@example.org"}));
        // On the second try the signature appears exactly once.
        QCOMPARE(messages.back().parts.at(0).payload, "Body\r\n\r\n\r\n" + kSignature + "\r\n");
        QTRY_VERIFY(window.isNull());
    }

    // Cancel pressed while the attachment is on its way: the server never gets the
    // end of the data, the user is told, and the window stays with the draft.
    void cancelDuringAttachmentData() {
        QTemporaryDir dir;
        orvtest::WriteBytes(dir.filePath("big.bin"), RandomBytes(8 * 1024 * 1024, 2));
        ScriptedServer server;
        // The server answers up to DATA 354 and then takes nothing, so the client's writes of the
        // 8 MiB attachment come to a halt partway.
        server.GreetUpToData(1).Stall().ReadToClose().Start();
        WriteSettings("127.0.0.1", server.Port());
        host_->selectedEntry = Person("Ann", "Smith", "ann@example.org");
        QPointer<CComposeDlg> window = &OpenNormal();
        prompter_->fake.fileNames = {dir.filePath("big.bin")};
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<CAttachFilesDlg*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The slot is called directly and the dialog accepted, instead of clicking its
            // buttons.
            dialog->OnAddFile();
            dialog->accept();
        });
        Click(*window, CComposeDlg::kIdAttachments);
        QTest::keyClicks(Find<QLineEdit>(*window, CComposeDlg::kIdSubject), "Big");

        // The server takes nothing, so the data stops while the bar shows it going.
        bool cancelled = false;
        QTimer watch;
        // Every 20 ms during the sending window's modal loop: once the status shows attachments,
        // Cancel is pressed exactly once, the window must report not keeping going yet stay shown
        // while the job ends, and the server leaves its stall.
        connect(&watch, &QTimer::timeout, [&] {
            auto* sending = qobject_cast<CSendingDlg*>(QApplication::activeModalWidget());
            if (cancelled || !sending)
                return;
            auto* status = controls::FindControl<QLabel>(*sending, CSendingDlg::kIdStatus);
            if (!status->text().startsWith("Sending Attachments: "))
                return;
            cancelled = true;
            controls::FindControl<QPushButton>(*sending, CSendingDlg::kIdCancel)->click();
            QVERIFY(!sending->KeepGoing());
            QVERIFY(sending->isVisible());
            server.Release();
        });
        watch.start(20);
        Click(*window, CComposeDlg::kIdSendNow);
        watch.stop();

        QVERIFY(cancelled);
        QCOMPARE(Texts(), QStringList{Q(composetext::kCanceled)});
        // Received waits for the script's end, here the client's close; DATA went out, but neither
        // the end-of-data line nor QUIT did.
        const std::string received = server.Received();
        QVERIFY(received.find("DATA\r\n") != std::string::npos);
        QVERIFY(received.find("\r\n.\r\n") == std::string::npos);
        QVERIFY(received.find("\r\nQUIT\r\n") == std::string::npos);
        QVERIFY(!window.isNull());
        QVERIFY(window->isVisible());
        QVERIFY(host_->closed.empty());
        QCOMPARE(Find<QLineEdit>(*window, CComposeDlg::kIdSubject)->text(), QStringLiteral("Big"));
        QCOMPARE(window->Attachments(), QStringList{dir.filePath("big.bin")});
    }

    // "To All (one by one)": Cancel in the first member's send ends the whole walk
    // (no further sending window opens) and keeps the window with its text.
    void cancelEndsTheOneByOneWalk() {
        ScriptedServer server;
        // The server greets, reads one line and stalls, so the first member's send hangs early;
        // the watch cancels every new sending window it sees.
        server.Say("220 hi\r\n").ReadLine().Stall().ReadToClose().Start();
        WriteSettings("127.0.0.1", server.Port());
        host_->groups[0] = {Person("Ann", "Smith", "ann@example.org"),
                            Person("Cy", "Young", "cy@example.org")};
        QPointer<CComposeDlg> window = &OpenNormal();
        Find<QCheckBox>(*window, CComposeDlg::kIdToAllOneByOne)->click();
        QTest::keyClicks(Find<QLineEdit>(*window, CComposeDlg::kIdSubject), "Each");
        QTest::keyClicks(Find<QPlainTextEdit>(*window, CComposeDlg::kIdBody), "Draft");

        int sendingWindows = 0;
        QPointer<CSendingDlg> last;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            auto* sending = qobject_cast<CSendingDlg*>(QApplication::activeModalWidget());
            if (!sending || sending == last)
                return;
            last = sending;
            ++sendingWindows;
            controls::FindControl<QPushButton>(*sending, CSendingDlg::kIdCancel)->click();
        });
        watch.start(20);
        Click(*window, CComposeDlg::kIdSendNow);
        watch.stop();
        // Lets the server leave its stall and read until the client has closed.
        server.Release();

        QCOMPARE(sendingWindows, 1);
        QCOMPARE(Texts(), QStringList{Q(composetext::kCanceled)});
        QVERIFY(!window.isNull());
        QVERIFY(host_->closed.empty());
        QCOMPARE(Find<QPlainTextEdit>(*window, CComposeDlg::kIdBody)->toPlainText(),
                 QStringLiteral("Draft"));
    }

    // A book in Windows-1252: what is typed goes out as typed (UTF-8, however far
    // beyond that code page), and the members' names from the book arrive right.
    void windows1252BookSendsUtf8() {
        // A user name beyond Windows-1252; the members' names are single-byte strings in that code
        // page, which the sink must read as the Unicode names compared below.
        WriteSettings("127.0.0.1", sink_.Port(), {}, QString::fromUtf8("Łukasz"));
        host_->codePage = CodePage::Windows1252;
        host_->groups[0] = {Person("J\xfcrgen", "M\xfcller", "jm@example.org"),
                            Person("Zo\xeb", "Smith", "zoe@example.org")};
        QPointer<CComposeDlg> window = &OpenNormal();
        Find<QCheckBox>(*window, CComposeDlg::kIdToAllAtOnce)->click();
        // The signature box is turned off, so the first part is the body alone.
        Find<QCheckBox>(*window, CComposeDlg::kIdIncludeSignature)->click();
        const QString subject = QString::fromUtf8("Zażółć gęślą jaźń");
        Find<QLineEdit>(*window, CComposeDlg::kIdSubject)->setText(subject);
        Find<QPlainTextEdit>(*window, CComposeDlg::kIdBody)
            ->setPlainText(QString::fromUtf8("Zażółć gęślą jaźń\nДобрый день €"));
        const std::size_t before = sink_.Messages().size();
        Click(*window, CComposeDlg::kIdSendNow);

        QCOMPARE(Texts(), QStringList());
        const auto messages = sink_.Messages();
        QCOMPARE(messages.size(), before + 1);
        const SmtpSink::Message& stored = messages.back();
        // The body goes out as UTF-8 with its line breaks as CR LF, compared byte for byte.
        QCOMPARE(
            stored.parts.at(0).payload,
            std::string("Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 g\xc4\x99\xc5\x9bl\xc4\x85 "
                        "ja\xc5\xba\xc5\x84\r\n\xd0\x94\xd0\xbe\xd0\xb1\xd1\x80\xd1\x8b\xd0\xb9 "
                        "\xd0\xb4\xd0\xb5\xd0\xbd\xd1\x8c \xe2\x82\xac\r\n"));
        // The subject is one encoded word carrying the base64 of its whole UTF-8 text.
        QVERIFY(stored.raw.find("Subject: =?utf-8?B?" + subject.toUtf8().toBase64().toStdString() +
                                "?=\r\n") != std::string::npos);
        QCOMPARE(stored.from, (std::vector<SmtpSink::Mailbox>{{QString::fromUtf8("Łukasz"),
                                                               QStringLiteral("me@example.org")}}));
        QCOMPARE(stored.to,
                 (std::vector<SmtpSink::Mailbox>{
                     {QString::fromUtf8("Jürgen Müller"), QStringLiteral("jm@example.org")},
                     {QString::fromUtf8("Zoë Smith"), QStringLiteral("zoe@example.org")}}));
        QTRY_VERIFY(window.isNull());
    }

    // The user's own name with a comma is one mailbox in From and in the copy to
    // myself, as a mail reader reads them.
    void commaInTheUsersName() {
        // A comma in the user's name makes From a quoted display name.
        WriteSettings("127.0.0.1", sink_.Port(), {}, QStringLiteral("Smith, John"));
        host_->selectedEntry = Person("Ann", "Smith", "ann@example.org");
        QPointer<CComposeDlg> window = &OpenNormal();
        QCOMPARE(Find<QLineEdit>(*window, CComposeDlg::kIdFrom)->text(),
                 QStringLiteral("\"Smith, John\" <me@example.org>"));
        Find<QCheckBox>(*window, CComposeDlg::kIdCopyToMyself)->click();
        QTest::keyClicks(Find<QLineEdit>(*window, CComposeDlg::kIdSubject), "Copy");
        const std::size_t before = sink_.Messages().size();
        Click(*window, CComposeDlg::kIdSendNow);
        QCOMPARE(Texts(), QStringList());
        const auto messages = sink_.Messages();
        QCOMPARE(messages.size(), before + 1);
        // The copy to myself adds this same mailbox to To after Ann, read as one mailbox and not
        // split at the comma.
        const SmtpSink::Mailbox me{QStringLiteral("Smith, John"), QStringLiteral("me@example.org")};
        QCOMPARE(messages.back().from, std::vector<SmtpSink::Mailbox>{me});
        QCOMPARE(messages.back().to,
                 (std::vector<SmtpSink::Mailbox>{
                     {QStringLiteral("Ann Smith"), QStringLiteral("ann@example.org")}, me}));
        QCOMPARE(messages.back().rcptTos, (QStringList{"ann@example.org", "me@example.org"}));
        QTRY_VERIFY(window.isNull());
    }

    // An address from the data file that would smuggle a command onto the wire is
    // refused before the server is even contacted; the window stays.
    void lineBreakInAddressRefusedBeforeConnecting() {
        // The listener only notes whether anyone connected, so the check below proves the refusal
        // came before any connection.
        QuietListener listener;
        WriteSettings("127.0.0.1", listener.Port());
        host_->groups[0] = {
            Person("Ann", "Smith", "ann@example.org\r\nRCPT TO:<evil@example.org>")};
        CComposeDlg& window = OpenNormal();
        Find<QCheckBox>(window, CComposeDlg::kIdToAllAtOnce)->click();
        QTest::keyClicks(Find<QLineEdit>(window, CComposeDlg::kIdSubject), "Hi");
        Click(window, CComposeDlg::kIdSendNow);
        QCOMPARE(Texts().size(), 1);
        // The box shows the address with its line break written as backslash escapes.
        QVERIFY2(Texts()[0].startsWith(QStringLiteral(
                     "The recipient's address \"ann@example.org\\r\\nRCPT TO:<evil@example.org\"")),
                 qPrintable(Texts()[0]));
        QVERIFY(!listener.WasContacted());
        QVERIFY(window.isVisible());
        QVERIFY(host_->closed.empty());
    }

    // An e-mail field that is not one address is refused wherever the window would
    // take it (the selection, Add, the To All modes), before any connection, with
    // the entry and the reason named: it could only send mail elsewhere.
    void entryAddressThatIsNotOneAddress_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("why");
        // Each row is an e-mail field that is not one address, with the reason the box must give.
        QTest::newRow("text after >") << "real@friend.example>, <eve@evil.example"
                                      << "it holds a character of a name or a list, not of an "
                                         "address";
        QTest::newRow("two addresses") << "ann@example.org,eve@evil.example"
                                       << "it holds more than one address";
        QTest::newRow("blank inside") << "ann@example.org eve@evil.example"
                                      << "it has a blank inside";
        QTest::newRow("no @") << "ann.example.org"
                              << "it has no \"@\"";
    }
    void entryAddressThatIsNotOneAddress() {
        QFETCH(QString, email);
        QFETCH(QString, why);
        const QString expected = "The e-mail address of Ann Smith, \"" + email +
                                 "\" is not one address (" + why +
                                 "), so no mail was sent to it.\n\nCorrect the entry's e-mail "
                                 "address and try again.";
        QuietListener listener;
        WriteSettings("127.0.0.1", listener.Port());
        const CEntry ann = Person("Ann", "Smith", email.toStdString());
        host_->selectedEntry = ann;
        host_->groups[0] = {ann, Person("Cy", "Young", "cy@example.org")};
        CComposeDlg& window = OpenNormal();
        auto* to = Find<QLineEdit>(window, CComposeDlg::kIdTo);
        // The selected entry is already refused at opening: one box, and To stays empty.
        QCOMPARE(Texts(), QStringList{expected});
        QVERIFY(to->text().isEmpty());

        host_->selectedName = "Ann Smith";
        Click(window, CComposeDlg::kIdAdd);
        // Add refuses the same entry again with the same box.
        QCOMPARE(Texts(), (QStringList{expected, expected}));
        QVERIFY(to->text().isEmpty());

        // Not even Cy gets it: the user meant Ann too.
        Find<QCheckBox>(window, CComposeDlg::kIdToAllAtOnce)->click();
        QTest::keyClicks(Find<QLineEdit>(window, CComposeDlg::kIdSubject), "Hi");
        Click(window, CComposeDlg::kIdSendNow);
        QCOMPARE(Texts(), (QStringList{expected, expected, expected}));
        QVERIFY(!listener.WasContacted());
        QVERIFY(window.isVisible());
    }

    // A name is only ever a quoted display name: however much it looks like an
    // address, the mail goes to the e-mail field.
    void nameNeverChangesWhereMailGoes() {
        // A first name holding angle brackets and a comma; the whole display name is quoted and
        // the address comes from the e-mail field alone.
        const CEntry eve = Person("Eve <eve@evil.example>,", "Smith", "real@friend.example");
        host_->selectedEntry = eve;
        QPointer<CComposeDlg> window = &OpenNormal();
        QCOMPARE(Find<QLineEdit>(*window, CComposeDlg::kIdTo)->text(),
                 QStringLiteral("\"Eve <eve@evil.example>, Smith\" <real@friend.example>"));
        QTest::keyClicks(Find<QLineEdit>(*window, CComposeDlg::kIdSubject), "Hi");
        const std::size_t before = sink_.Messages().size();
        Click(*window, CComposeDlg::kIdSendNow);
        QCOMPARE(Texts(), QStringList());
        const auto messages = sink_.Messages();
        QCOMPARE(messages.size(), before + 1);
        QCOMPARE(messages.back().rcptTos, QStringList{"real@friend.example"});
        QCOMPARE(messages.back().to,
                 (std::vector<SmtpSink::Mailbox>{{QStringLiteral("Eve <eve@evil.example>, Smith"),
                                                  QStringLiteral("real@friend.example")}}));
        QTRY_VERIFY(window.isNull());
    }

    // The mail is dated by the window's clock, in the clock's zone, as a number.
    void dateFollowsTheClocksZone() {
        // An offset of 3600 seconds shows as +0100 in the Date header and as +01:00 in the date
        // the sink parsed, the same instant in both.
        const orvtest::FixedClock berlin(3600);
        host_->selectedEntry = Person("Ann", "Smith", "ann@example.org");
        QPointer<CComposeDlg> window = CComposeDlg::Open(
            ComposeMode::Normal, host_.get(), *prompter_, berlin, CMailSettings::Load(), nullptr);
        QVERIFY(window);
        QTest::keyClicks(Find<QLineEdit>(*window, CComposeDlg::kIdSubject), "Dated");
        const std::size_t before = sink_.Messages().size();
        Click(*window, CComposeDlg::kIdSendNow);
        const auto messages = sink_.Messages();
        QCOMPARE(messages.size(), before + 1);
        QVERIFY(messages.back().raw.find("\r\nDate: Wed, 16 Dec 2026 11:20:30 +0100\r\n") !=
                std::string::npos);
        QCOMPARE(messages.back().date, QStringLiteral("2026-12-16T11:20:30+01:00"));
        QTRY_VERIFY(window.isNull());
    }

    // Nobody to send to: said before any sending window opens.
    void nobodyToSendTo_data() {
        // Groups are not filled in this test, so either To All mode finds nobody; row 0 checks no
        // box and leaves To empty.
        QTest::addColumn<int>("box"); // 0: To as typed
        QTest::addColumn<QString>("text");
        QTest::newRow("empty To") << 0 << Q(composetext::kNoRecipient);
        QTest::newRow("empty group at once")
            << CComposeDlg::kIdToAllAtOnce << Q(composetext::kEmptyGroup);
        QTest::newRow("empty group one by one")
            << CComposeDlg::kIdToAllOneByOne << Q(composetext::kEmptyGroup);
    }
    void nobodyToSendTo() {
        QuietListener listener;
        WriteSettings("127.0.0.1", listener.Port());
        CComposeDlg& window = OpenNormal();
        QFETCH(int, box);
        if (box)
            Find<QCheckBox>(window, box)->click();
        QTest::keyClicks(Find<QLineEdit>(window, CComposeDlg::kIdSubject), "Hi");
        Click(window, CComposeDlg::kIdSendNow);
        QTEST(Texts().join('|'), "text");
        QVERIFY(!listener.WasContacted());
        QVERIFY(window.isVisible());
    }

    // Cancel, Escape and the close box end a normal window and tell the host, so it
    // can enable its Email button again; a feedback window leaves the host alone.
    void endingTellsTheHost_data() {
        QTest::addColumn<int>("how"); // 0 Cancel, 1 Escape, 2 close box
        QTest::addColumn<bool>("feedback");
        QTest::newRow("cancel") << 0 << false;
        QTest::newRow("escape") << 1 << false;
        QTest::newRow("close box") << 2 << false;
        QTest::newRow("feedback, cancel") << 0 << true;
    }
    void endingTellsTheHost() {
        QFETCH(int, how);
        QFETCH(bool, feedback);
        QPointer<CComposeDlg> window =
            CComposeDlg::Open(feedback ? ComposeMode::Feedback : ComposeMode::Normal, host_.get(),
                              *prompter_, clock_, CMailSettings::Load(), nullptr);
        QVERIFY(window);
        // Kept to compare with the host's list after the window is gone; it is only compared,
        // never dereferenced.
        CComposeDlg* raw = window.data();
        if (how == 0)
            Click(*window, CComposeDlg::kIdCancel);
        else if (how == 1)
            QTest::keyClick(window.data(), Qt::Key_Escape);
        else
            window->close();
        QTRY_VERIFY(window.isNull());
        // A normal window reports itself exactly once; a feedback window reports nothing.
        QCOMPARE(host_->closed,
                 feedback ? std::vector<CComposeDlg*>{} : std::vector<CComposeDlg*>{raw});
        QCOMPARE(Texts(), QStringList());
    }
};

// QTEST_MAIN makes a QApplication, which the widgets and the topLevelWidgets walk in cleanup need.
QTEST_MAIN(TestComposeDlg)
#include "tst_composedlg.moc"
