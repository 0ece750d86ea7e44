/*
 * Tests the non-GUI side of the note. NoteTextOf splits an entry into a body string, a link flag
 * and a note string. CopiedText maps a command id to the text to copy, or to nullopt for ids that
 * copy nothing. CopyCommands lists the copy menu's entries. Sent builds entries with the default
 * labels and a one-space full name, and Full fills every field, so each copy command has something
 * to return. No widgets are made, hence QTEST_APPLESS_MAIN.
 */
#include "note/NoteText.h"

#include <QTest>

using note::CPostFields;
// Lets CPostFields serve as a QTest data column.
Q_DECLARE_METATYPE(note::CPostFields)
using note::PostField;
namespace noteid = note::noteid;

namespace {

// What the main program sends for an entry: the default labels, a group name.
CPostFields Sent(std::initializer_list<std::pair<PostField, QString>> texts) {
    CPostFields fields;
    // A single space, so an entry with nothing else yields " " as its body.
    fields.Set(PostField::FullName, QStringLiteral(" "));
    fields.Set(PostField::GroupName, QStringLiteral("Personal"));
    fields.Set(PostField::WorkLabel, QStringLiteral("Work:"));
    fields.Set(PostField::HomeLabel, QStringLiteral("Home:"));
    fields.Set(PostField::FaxLabel, QStringLiteral("Fax:"));
    fields.Set(PostField::PagerLabel, QStringLiteral("Pager:"));
    fields.Set(PostField::MobileLabel, QStringLiteral("Mobile:"));
    for (const auto& [field, text] : texts)
        fields.Set(field, text);
    return fields;
}

CPostFields Full() {
    return Sent({{PostField::FullName, "Grace Hopper"},
                 {PostField::CompanyName, "Navy"},
                 {PostField::WorkPhone, "555-1"},
                 {PostField::HomePhone, "555-2"},
                 {PostField::FaxNumber, "555-3"},
                 {PostField::PagerNumber, "555-4"},
                 {PostField::MobilePhone, "555-5"},
                 {PostField::StreetAddress, "1 Main St"},
                 {PostField::CityLine, "Arlington, VA 22201"},
                 {PostField::Country, "USA"},
                 {PostField::EmailAddress, "grace@navy.mil"},
                 {PostField::Homepage, "navy.mil"},
                 {PostField::Note, "Admiral\nCOBOL"}});
}

// 33 dashes. It separates the phone lines from the address lines and heads the note.
const QString kRule = QStringLiteral("---------------------------------");

} // namespace

class TestNoteText : public QObject {
    Q_OBJECT

private slots:
    void bodyFollowsTheCardsRules_data() {
        QTest::addColumn<CPostFields>("fields");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("note");
        // The rows cover the body order: company, name, each number after its label and a space,
        // the rule, then address lines and email. A homepage only sets the link flag. The note is
        // a line break, the rule and "NOTE:" before the text.
        QTest::newRow("empty entry") << Sent({}) << " " << false << QString();
        QTest::newRow("company only")
            << Sent({{PostField::FullName, ""}, {PostField::CompanyName, "Navy"}}) << "Navy"
            << false << QString();
        QTest::newRow("full")
            << Full()
            << "Navy\nGrace Hopper\nWork: 555-1\nHome: 555-2\nFax: 555-3\nPager: 555-4\nMobile: "
               "555-5\n" +
                   kRule + "\n1 Main St\nArlington, VA 22201\nUSA\ngrace@navy.mil"
            << true << "\n" + kRule + "\nNOTE:\nAdmiral\nCOBOL";
        QTest::newRow("mail only opens the address block")
            << Sent({{PostField::FullName, "Ada "}, {PostField::EmailAddress, "ada@x"}})
            << "Ada \n" + kRule + "\nada@x" << false << QString();
        QTest::newRow("a number under its own label") << Sent({{PostField::FullName, "Ada "},
                                                               {PostField::PagerNumber, "77"},
                                                               {PostField::PagerLabel, "Beeper"}})
                                                      << "Ada \nBeeper 77" << false << QString();
    }
    void bodyFollowsTheCardsRules() {
        QFETCH(CPostFields, fields);
        QFETCH(QString, body);
        QFETCH(bool, link);
        QFETCH(QString, note);
        const note::CNoteText text = note::NoteTextOf(fields);
        QCOMPARE(text.body, body);
        QCOMPARE(text.link, link);
        QCOMPARE(text.note, note);
    }

    void copyCommandsCopyTheirFields_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("copied");
        QTest::newRow("full name") << noteid::CopyFullName << "Grace Hopper";
        QTest::newRow("company") << noteid::CopyCompanyName << "Navy";
        QTest::newRow("mail") << noteid::CopyEmailAddress << "grace@navy.mil";
        QTest::newRow("work") << noteid::CopyWorkPhone << "555-1";
        QTest::newRow("home") << noteid::CopyHomePhone << "555-2";
        QTest::newRow("mobile") << noteid::CopyMobilePhone << "555-5";
        QTest::newRow("pager") << noteid::CopyPagerNumber << "555-4";
        QTest::newRow("fax") << noteid::CopyFaxNumber << "555-3";
        QTest::newRow("street line alone") << noteid::CopyStreetAddress << "1 Main St";
        QTest::newRow("homepage") << noteid::CopyHomepage << "navy.mil";
        QTest::newRow("note") << noteid::CopyNote << "Admiral\nCOBOL";
        // A different layout from the body: home before work, fixed labels in parentheses instead
        // of the label fields, no company, and the homepage added at the end.
        QTest::newRow("all fields")
            << noteid::CopyAllFields
            << "Grace Hopper\n(Home) 555-2\n(Work) 555-1\n(Mobile) 555-5\n(Fax) 555-3\n(Pager) "
               "555-4\n1 Main St\nArlington, VA 22201\nUSA\ngrace@navy.mil\nnavy.mil";
        QTest::newRow("letter address")
            << noteid::CopyLetterAddress
            << "Navy\nGrace Hopper\n1 Main St\nArlington, VA 22201\nUSA";
    }
    void copyCommandsCopyTheirFields() {
        QFETCH(int, id);
        QFETCH(QString, copied);
        QCOMPARE(note::CopiedText(Full(), id), std::optional<QString>(copied));
    }

    void sparseEntriesCopyOnlyWhatTheyHave() {
        const CPostFields fields = Sent({{PostField::FullName, "Ada "},
                                         {PostField::MobilePhone, "1"},
                                         {PostField::Country, "UK"}});
        // Missing fields are skipped. Here the result ends with a line break, unlike the full
        // entry.
        QCOMPARE(note::CopiedText(fields, noteid::CopyAllFields),
                 std::optional<QString>("Ada \n(Mobile) 1\nUK\n"));
        // Without a company its line goes, the empty street and city lines stay.
        QCOMPARE(note::CopiedText(fields, noteid::CopyLetterAddress),
                 std::optional<QString>("Ada \n\n\nUK"));
        // An empty note copies an empty string, not nullopt. A non-copy id such as Close gives
        // nullopt.
        QCOMPARE(note::CopiedText(fields, noteid::CopyNote), std::optional<QString>(""));
        QCOMPARE(note::CopiedText(fields, noteid::Close), std::nullopt);
    }

    void theMenuOffersEveryCopyCommandOnce() {
        QStringList captions;
        QList<int> ids;
        for (const note::CCopyCommand& command : note::CopyCommands()) {
            captions << QString::fromLatin1(command.caption);
            ids << command.id;
            // Every listed command yields text for a full entry.
            QVERIFY(note::CopiedText(Full(), command.id).has_value());
        }
        // The captions are in menu order, each with its & mnemonic.
        QCOMPARE(captions, (QStringList{"&Full Name", "&Company Name", "&Email Address",
                                        "&Work Phone", "&Home Phone", "&Mobile Phone",
                                        "Pa&ger Number", "Fa&x Number", "S&treet Address",
                                        "H&omepage", "&Note", "&All Fields", "&Letter Address"}));
        QCOMPARE(ids.front(), noteid::CopyFullName);
        QCOMPARE(ids.back(), noteid::CopyLetterAddress);
    }
};

QTEST_APPLESS_MAIN(TestNoteText)
#include "tst_notetext.moc"
