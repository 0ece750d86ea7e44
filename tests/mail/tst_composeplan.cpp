/*
 * Checks how PlanSending turns a compose request and an address-book group into a send plan. It
 * also tests the smaller helpers: parsing the sender, finding addresses by name, joining and
 * quoting recipient lists, and loading mail settings. Each `*_data` table feeds the slot of the
 * same name, which fetches the row's columns, fills a CComposeRequest and compares fields of the
 * returned CSendPlan. The settings slots set XDG_CONFIG_HOME to a fresh temporary directory, write
 * values through CSettingsKey, read them back with CMailSettings::Load, then unset the variable.
 */
#include "mail/ComposePlan.h"
#include "mail/MailSettings.h"
#include "mail/OutgoingMail.h"
#include "settings/SettingsKey.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// The company defaults to empty; only the matchingAddresses group gives one a value.
CEntry Person(std::string first, std::string last, std::string email, std::string company = {}) {
    CEntry entry;
    entry.SetFirstName(std::move(first));
    entry.SetLastName(std::move(last));
    entry.SetEmailAddress(std::move(email));
    entry.SetCompanyName(std::move(company));
    return entry;
}

// Only the first name is set. Rows below expect a group holding just this entry to produce no
// recipient and no name in withoutAddress.
CEntry Placeholder() {
    CEntry entry;
    entry.SetFirstName(std::string(CEntry::kPlaceholderName));
    return entry;
}

// Ann and Cy have addresses, Bob has none.
std::vector<CEntry> ThreePeople() {
    // Group order matters: Ann comes first and Cy last, so expected texts list Ann before Cy, and
    // Bob is the only member without an address.
    return {Person("Ann", "Smith", "ann@example.org"), Person("Bob", "Jones", ""),
            Person("Cy", "Young", "cy@example.org")};
}

// Turns plan output into a QStringList, keeping its order, so QCOMPARE can print both lists when
// they differ.
QStringList Strings(const std::vector<std::string>& texts) {
    QStringList list;
    for (const auto& text : texts)
        list << QString::fromStdString(text);
    return list;
}

} // namespace

// Without these declarations QTest::addColumn and QFETCH would not accept RecipientMode or a
// vector of entries as column types.
Q_DECLARE_METATYPE(RecipientMode)
Q_DECLARE_METATYPE(std::vector<CEntry>)

class TestComposePlan : public QObject {
    Q_OBJECT

private slots:
    void recipients_data() {
        QTest::addColumn<RecipientMode>("mode");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("copyToMyself");
        QTest::addColumn<std::vector<CEntry>>("group");
        QTest::addColumn<QStringList>("expected");

        const auto typed = RecipientMode::AsTyped;
        const auto atOnce = RecipientMode::AllAtOnce;
        const auto oneByOne = RecipientMode::OneByOne;
        // Typed rows pass an empty group, since AsTyped takes its recipients from the request's to
        // field.
        const std::vector<CEntry> none;
        // Each expected entry in toTexts is the To text of one message to send.
        QTest::newRow("typed") << typed << "Ann <a@x>" << false << none << QStringList{"Ann <a@x>"};
        // The copy is joined with a comma and a blank, as AppendRecipient joins names.
        QTest::newRow("typed, copy after a comma and a blank")
            << typed << "Ann <a@x>" << true << none << QStringList{"Ann <a@x>, Me <me@x>"};
        QTest::newRow("nothing typed, copy alone")
            << typed << "" << true << none << QStringList{"Me <me@x>"};
        // Nothing typed and no copy plans no message at all, not one message with an empty To.
        QTest::newRow("nothing typed, nobody") << typed << "" << false << none << QStringList{};
        // The member without an address is left out: an empty address would make the
        // server refuse the whole mail.
        QTest::newRow("at once") << atOnce << "ignored" << false << ThreePeople()
                                 << QStringList{
                                        "Ann Smith <ann@example.org>,Cy Young <cy@example.org>"};
        // In at-once To texts the members are joined by bare commas, and the copy follows the same
        // way.
        QTest::newRow("at once, copy instead of the last comma")
            << atOnce << "" << true << ThreePeople()
            << QStringList{"Ann Smith <ann@example.org>,Cy Young <cy@example.org>,Me <me@x>"};
        // A group holding only the placeholder counts as empty, so nothing is sent.
        QTest::newRow("at once, empty group")
            << atOnce << "" << false << std::vector<CEntry>{Placeholder()} << QStringList{};
        QTest::newRow("at once, empty group, copy")
            << atOnce << "" << true << std::vector<CEntry>{Placeholder()}
            << QStringList{"Me <me@x>"};
        // Each member with an address gets a message of its own, in group order; Bob is skipped.
        QTest::newRow("one by one")
            << oneByOne << "ignored" << false << ThreePeople()
            << QStringList{"Ann Smith <ann@example.org>", "Cy Young <cy@example.org>"};
        QTest::newRow("at once, nobody with an address")
            << atOnce << "" << false << std::vector<CEntry>{Person("Bob", "Jones", "")}
            << QStringList{};
        // The empty last name leaves two blanks: "Ann", a blank, the empty last name, then the
        // blank before the bracket. The copy to myself is a separate, last message.
        QTest::newRow("one by one, copy last")
            << oneByOne << "" << true
            << std::vector<CEntry>{Placeholder(), Person("Ann", "", "a@x")}
            << QStringList{"Ann  <a@x>", "Me <me@x>"};
    }
    // Only toTexts is compared here; the subject is set only so the request is otherwise complete.
    void recipients() {
        QFETCH(RecipientMode, mode);
        QFETCH(QString, to);
        QFETCH(bool, copyToMyself);
        QFETCH(std::vector<CEntry>, group);
        QFETCH(QStringList, expected);
        CComposeRequest request;
        request.mode = mode;
        request.to = to.toStdString();
        request.copyToMyself = copyToMyself;
        request.self = "Me <me@x>";
        request.subject = "s";
        QCOMPARE(Strings(PlanSending(request, group).toTexts), expected);
    }

    // Hidden recipients: typed ones go with the one message; "To All (at once)" with
    // the recipients hidden puts the whole group (and the copy to myself) there and
    // leaves To empty; one by one there is none.
    void hiddenRecipients_data() {
        // Columns are the request inputs followed by the expected To texts and planned Bcc.
        QTest::addColumn<RecipientMode>("mode");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("bcc");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<bool>("copyToMyself");
        QTest::addColumn<QStringList>("toTexts");
        QTest::addColumn<QString>("plannedBcc");
        const auto typed = RecipientMode::AsTyped;
        const auto atOnce = RecipientMode::AllAtOnce;
        const auto oneByOne = RecipientMode::OneByOne;
        // In typed mode the Bcc text passes into the plan unchanged.
        QTest::newRow("typed with Bcc")
            << typed << "Ann <a@x>"
            << "Boss <b@x>" << false << false << QStringList{"Ann <a@x>"} << "Boss <b@x>";
        // Unlike the empty typed row in recipients, a Bcc alone still plans one message, whose To
        // text is empty.
        QTest::newRow("Bcc alone")
            << typed << ""
            << "Boss <b@x>" << false << false << QStringList{""} << "Boss <b@x>";
        QTest::newRow("at once, shown, with Bcc")
            << atOnce << ""
            << "Boss <b@x>" << false << false
            << QStringList{"Ann Smith <ann@example.org>,Cy Young <cy@example.org>"} << "Boss <b@x>";
        // Hidden recipients are joined with a comma and a blank, not the bare commas of a shown
        // at-once To.
        QTest::newRow("at once, hidden")
            << atOnce << ""
            << "" << true << false << QStringList{""}
            << "Ann Smith <ann@example.org>, Cy Young <cy@example.org>";
        // The order is the group first, then the copy to myself, then the typed Bcc.
        QTest::newRow("at once, hidden, copy and Bcc")
            << atOnce << ""
            << "Boss <b@x>" << true << true << QStringList{""}
            << "Ann Smith <ann@example.org>, Cy Young <cy@example.org>, Me <me@x>, Boss <b@x>";
        // One by one, hide is ignored and each member still gets a visible To.
        QTest::newRow("one by one: no Bcc")
            << oneByOne << ""
            << "Boss <b@x>" << true << false
            << QStringList{"Ann Smith <ann@example.org>", "Cy Young <cy@example.org>"} << "";
    }
    void hiddenRecipients() {
        QFETCH(RecipientMode, mode);
        QFETCH(QString, to);
        QFETCH(QString, bcc);
        QFETCH(bool, hide);
        QFETCH(bool, copyToMyself);
        QFETCH(QStringList, toTexts);
        QFETCH(QString, plannedBcc);
        CComposeRequest request;
        request.mode = mode;
        request.to = to.toStdString();
        // One-by-one rows clear the request's Bcc before planning, so their empty plannedBcc comes
        // from here rather than from PlanSending.
        request.bcc = mode == RecipientMode::OneByOne ? std::string() : bcc.toStdString();
        request.hideRecipients = hide;
        request.copyToMyself = copyToMyself;
        request.self = "Me <me@x>";
        // Every row plans against the same three-member group; in the group modes the to field is
        // not used.
        const CSendPlan plan = PlanSending(request, ThreePeople());
        QCOMPARE(Strings(plan.toTexts), toTexts);
        QCOMPARE(QString::fromStdString(plan.bcc), plannedBcc);
        QCOMPARE(plan.oneByOne, mode == RecipientMode::OneByOne);
    }

    // Whoever the "To All" modes leave out for want of an address is named, so the
    // user can be told; the placeholder of an empty group is nobody.
    void membersWithoutAddressAreNamed() {
        CComposeRequest request;
        std::vector<CEntry> group = ThreePeople();
        // With an empty last name, Dee is named "Dee ": first name, a blank, then nothing.
        group.push_back(Person("Dee", "", ""));
        group.push_back(Placeholder());
        // Both group modes must report the same names, in group order, with the placeholder left
        // out.
        for (const RecipientMode mode : {RecipientMode::AllAtOnce, RecipientMode::OneByOne}) {
            request.mode = mode;
            QCOMPARE(Strings(PlanSending(request, group).withoutAddress),
                     (QStringList{"Bob Jones", "Dee "}));
        }
        // AsTyped never reports members without an address, even when a group is passed.
        request.mode = RecipientMode::AsTyped;
        request.to = "Ann <a@x>";
        QVERIFY(PlanSending(request, group).withoutAddress.empty());
    }

    void subjectAndBody_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("includeSignature");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<QString>("expectedSubject");
        QTest::addColumn<QString>("expectedBody");

        // With the signature off, the body goes through unchanged, CRLF included, and the
        // signature text is ignored.
        QTest::newRow("as typed") << "Hi"
                                  << "line\r\nline" << false << "Sig"
                                  << "Hi"
                                  << "line\r\nline";
        // An empty subject is replaced by "No Subject".
        QTest::newRow("empty subject") << ""
                                       << "b" << false << ""
                                       << "No Subject"
                                       << "b";
        // The signature follows the body after three CRLF pairs: "b" + "\r\n\r\n\r\n" +
        // "--\r\nMe".
        QTest::newRow("signature after three line ends") << "Hi"
                                                         << "b" << true << "--\r\nMe"
                                                         << "Hi"
                                                         << "b\r\n\r\n\r\n--\r\nMe";
        // An empty body and an empty signature still give the three line ends.
        QTest::newRow("empty signature still brings its line ends") << "Hi"
                                                                    << "" << true << ""
                                                                    << "Hi"
                                                                    << "\r\n\r\n\r\n";
    }
    void subjectAndBody() {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(bool, includeSignature);
        QFETCH(QString, signature);
        CComposeRequest request;
        // A typed recipient is set so the request plans a message.
        request.to = "a@x";
        request.subject = subject.toStdString();
        request.body = body.toStdString();
        request.includeSignature = includeSignature;
        request.signature = signature.toStdString();
        // Planning twice from the same request gives the same texts: nothing piles up.
        PlanSending(request, {});
        // Only the second plan is checked, so anything the first call left in the request would
        // show up here.
        const CSendPlan plan = PlanSending(request, {});
        QTEST(QString::fromStdString(plan.subject), "expectedSubject");
        QTEST(QString::fromStdString(plan.body), "expectedBody");
    }

    void sender_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        // The display name keeps everything before the '<', trailing blank included; the address
        // is the text between the brackets.
        QTest::newRow("name and address") << "Me <me@x>"
                                          << "Me "
                                          << "me@x";
        // With no '<', the whole text is the address and the name is empty.
        QTest::newRow("bare address") << "me@x"
                                      << ""
                                      << "me@x";
        QTest::newRow("no user name") << " <me@x>"
                                      << " "
                                      << "me@x";
        // Without a closing '>', the address runs to the end of the text.
        QTest::newRow("no closing bracket keeps the address") << "Me <me@x"
                                                              << "Me "
                                                              << "me@x";
        QTest::newRow("text after the bracket dropped") << "Me <me@x> "
                                                        << "Me "
                                                        << "me@x";
        // This is the shape SelfMailbox gives when nothing is stored (see settingsAbsent), and it
        // parses to an empty address.
        QTest::newRow("nothing set") << " <>"
                                     << " "
                                     << "";
    }
    void sender() {
        QFETCH(QString, from);
        const CMailbox box = ParseSender(from.toStdString());
        QTEST(QString::fromStdString(box.DisplayName), "name");
        QTEST(QString::fromStdString(box.Address), "address");
    }

    void matchingAddresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // The text must equal "First Last". Both Ann Smith entries match, and the one without an
        // address adds an empty string.
        QTest::newRow("full name, both namesakes, in group order")
            << "Ann Smith" << QStringList{"ann@example.org", ""};
        // The "Last, First" form matches too.
        QTest::newRow("list name") << "Young, Cy" << QStringList{"cy@example.org"};
        // A company name matches its entry's address.
        QTest::newRow("company") << "Acme" << QStringList{"boss@acme.example"};
        QTest::newRow("case matters") << "ann smith" << QStringList{};
        // A first name alone matches nothing; the whole name is needed.
        QTest::newRow("part of a name") << "Ann" << QStringList{};
    }
    void matchingAddresses() {
        const std::vector<CEntry> group = {
            Person("Ann", "Smith", "ann@example.org"), Person("Cy", "Young", "cy@example.org"),
            Person("Ann", "Smith", ""), Person("Dee", "Boss", "boss@acme.example", "Acme")};
        QFETCH(QString, text);
        QTEST(Strings(MatchingAddresses(group, text.toStdString())), "expected");
    }

    void appendRecipient() {
        // An empty list takes the recipient with no separator.
        QCOMPARE(AppendRecipient("", "A <a@x>"), std::string("A <a@x>"));
        QCOMPARE(AppendRecipient("A <a@x>", "B <b@x>"), std::string("A <a@x>, B <b@x>"));
        // An empty address still gets its brackets.
        QCOMPARE(MailboxText("Ann Smith", ""), std::string("Ann Smith <>"));
        // A name the list would cut at its comma is quoted, and parses back whole.
        const std::string quoted = MailboxText("Lovelace, Ada \"Countess\"", "ada@x.org");
        // The comma would split the list, so the name is wrapped in double quotes and its own
        // quotes are escaped with a backslash.
        QCOMPARE(quoted, std::string("\"Lovelace, Ada \\\"Countess\\\"\" <ada@x.org>"));
        COutgoingMail mail;
        // The list parser must skip the comma inside the quotes and split only at the one between
        // the two mailboxes, giving exactly two recipients.
        QVERIFY(mail.AddRecipientsFromList(AppendRecipient(quoted, "B <b@x.org>")));
        QCOMPARE(mail.RecipientCount(), std::size_t(2));
        QCOMPARE(mail.Recipient(0).Address, std::string("ada@x.org"));
        QCOMPARE(mail.Recipient(1).Address, std::string("b@x.org"));
    }

    void settings_data() {
        QTest::addColumn<QString>("kind"); // how "SMTP Port" is written
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("expected");
        // No stored port gives 25 and still counts as valid.
        QTest::newRow("absent") << "none"
                                << "" << true << 25;
        QTest::newRow("number") << "dword"
                                << "2525" << true << 2525;
        // A port stored as text is read with its surrounding blanks dropped.
        QTest::newRow("text") << "text"
                              << " 2526 " << true << 2526;
        // Zero and values above 65535, such as 70000, are marked invalid and fall back to 25.
        QTest::newRow("zero") << "dword"
                              << "0" << false << 25;
        QTest::newRow("too big") << "dword"
                                 << "70000" << false << 25;
        QTest::newRow("not a number") << "text"
                                      << "smtp" << false << 25;
    }
    void settings() {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        // Each run gets an empty configuration to write into and load from.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        // Longer than the old 199-byte limit, with line breaks: read whole.
        const QString signature = QStringLiteral("--\r\n") + QString(300, QLatin1Char('s'));
        {
            // The key lives in its own block so it is destroyed before Load reads the same
            // settings.
            CSettingsKey key;
            QCOMPARE(key.Open(CSettingsKey::CurrentUser, kOrvantaKey), int(CSettingsKey::Success));
            key.WriteString("User Name", "Me");
            key.WriteString("Email", "me@example.org");
            key.WriteString("SMTP", "mail.example.org");
            key.WriteString("Signature", signature);
            key.WriteString("Feedback Address", "Team <team@example.org>");
            QFETCH(QString, kind);
            QFETCH(QString, port);
            // For the "none" kind no port value is written at all.
            if (kind == "dword")
                key.WriteDword("SMTP Port", port.toUInt());
            else if (kind == "text")
                key.WriteString("SMTP Port", port);
        }
        const CMailSettings settings = CMailSettings::Load();
        QCOMPARE(settings.userName, QStringLiteral("Me"));
        // SelfMailbox joins the stored user name and email as "Name <address>".
        QCOMPARE(settings.SelfMailbox(), QStringLiteral("Me <me@example.org>"));
        QCOMPARE(settings.server, QStringLiteral("mail.example.org"));
        // The 304-character signature, line breaks included, must come back whole.
        QCOMPARE(settings.signature, signature);
        QCOMPARE(settings.feedbackAddress, QStringLiteral("Team <team@example.org>"));
        QTEST(settings.portValid, "valid");
        QTEST(int(settings.port), "expected");
        // A file from before the choice: the plain conversation, no login.
        QCOMPARE(settings.security, SmtpSecurity::None);
        QVERIFY(settings.securityValid);
        QVERIFY(settings.login.isEmpty());
        QVERIFY(!settings.hideRecipients);
        QVERIFY(settings.trustedCertificates.isEmpty());
        // The variable is unset so later slots do not load this row's configuration.
        qunsetenv("XDG_CONFIG_HOME");
    }

    // The security's own port when none is stored; the login as stored; the box
    // that hides the recipients as remembered.
    void securityAndLogin_data() {
        // A value of -1 writes nothing for SMTP Security.
        QTest::addColumn<int>("security"); // -1: none stored
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("expectedSecurity");
        QTest::addColumn<int>("port");
        QTest::newRow("absent") << -1 << true << int(SmtpSecurity::None) << 25;
        QTest::newRow("none") << 0 << true << int(SmtpSecurity::None) << 25;
        // With no stored port, the port follows the security: 587 for STARTTLS, 465 for TLS, 25
        // otherwise.
        QTest::newRow("STARTTLS") << 1 << true << int(SmtpSecurity::StartTls) << 587;
        QTest::newRow("TLS") << 2 << true << int(SmtpSecurity::Tls) << 465;
        // An unknown value is marked invalid and falls back to None on port 25.
        QTest::newRow("unknown") << 3 << false << int(SmtpSecurity::None) << 25;
    }
    void securityAndLogin() {
        QFETCH(int, security);
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        {
            CSettingsKey key;
            QCOMPARE(key.Open(CSettingsKey::CurrentUser, kOrvantaKey), int(CSettingsKey::Success));
            key.WriteString("SMTP", "mail.example.org");
            if (security >= 0)
                key.WriteDword("SMTP Security", std::uint32_t(security));
            key.WriteString("SMTP Login", " ann@example.org ");
        }
        // StoreHideRecipients writes on its own; the next two loads show that both true and false
        // are read back.
        CMailSettings::StoreHideRecipients(true);
        const CMailSettings settings = CMailSettings::Load();
        QTEST(settings.securityValid, "valid");
        QTEST(int(settings.security), "expectedSecurity");
        QTEST(int(settings.port), "port");
        QCOMPARE(settings.login, QStringLiteral("ann@example.org"));
        QVERIFY(settings.hideRecipients);
        CMailSettings::StoreHideRecipients(false);
        QVERIFY(!CMailSettings::Load().hideRecipients);
        qunsetenv("XDG_CONFIG_HOME");
    }

    // With nothing written, Load still gives the defaults: empty server and feedback address, and
    // port 25 marked valid.
    void settingsAbsent() {
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        const CMailSettings settings = CMailSettings::Load();
        QVERIFY(settings.server.isEmpty());
        QVERIFY(settings.feedbackAddress.isEmpty());
        // With no name and no email, SelfMailbox yields a blank followed by empty brackets.
        QCOMPARE(settings.SelfMailbox(), QStringLiteral(" <>"));
        QVERIFY(settings.portValid);
        QCOMPARE(int(settings.port), 25);
        qunsetenv("XDG_CONFIG_HOME");
    }
};

// Runs the slots without creating a GUI application object.
QTEST_GUILESS_MAIN(TestComposePlan)
#include "tst_composeplan.moc"
