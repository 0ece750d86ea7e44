#include "FakeDesktop.h"
#include "StoreBuilders.h"
#include "app/BookCommands.h"
#include "note/PostFields.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using note::PostField;
using orvtest::Append;
using orvtest::FakeDesktop;
using orvtest::Person;

namespace {

// A book whose first group holds Grace, with a note of two lines, a caret and
// characters beyond ASCII; a folder that holds the note program, or not.
struct Fixture {
    CContactBook book;
    CBookCommands commands{book};
    FakeDesktop desktop;
    QTemporaryDir folder;

    explicit Fixture(bool withProgram = true) {
        CEntry grace = Person("Grace", "Hopper", "Navy ^ Yale");
        grace.SetNote("Line one\r\nCaf\xc3\xa9 ^_^");
        grace.SetCity("K\xc3\xb8"
                      "benhavn");
        grace.SetZipCode("1050");
        grace.SetHomepage("navy.mil");
        grace.SetMobilePhone("555");
        grace.SetPicture("grace.jpg");
        Append(book.Store().Group(0), grace);
        book.Labels().Set(CFieldLabels::Mobile, "Cell\xe2\x98\x8e");
        if (withProgram) {
            QFile program(CBookCommands::PostProgram(folder.path()));
            QVERIFY(program.open(QIODevice::WriteOnly));
        }
    }
    // The fields of the one note started.
    note::CPostFields Posted() const {
        if (desktop.started.size() != 1 || desktop.started[0].second.size() != 1)
            return {};
        return note::ParsePostFields(desktop.started[0].second[0]);
    }
};

} // namespace

class TestBookPostCommands : public QObject {
    Q_OBJECT

private slots:
    void theSelectedEntryStartsANote() {
        Fixture fixture;
        fixture.commands.SetSelected(1);
        const CCommandOutcome posted =
            fixture.commands.Post(fixture.folder.path(), fixture.desktop);
        QVERIFY(posted.done);
        QVERIFY(!posted.changed);
        QVERIFY(posted.messages.empty());
        QCOMPARE(fixture.desktop.started.size(), std::size_t(1));
        QCOMPARE(fixture.desktop.started[0].first, fixture.folder.filePath("orvpost"));
        QCOMPARE(fixture.desktop.started[0].second.size(), 1);

        const note::CPostFields fields = fixture.Posted();
        QCOMPARE(fields.Get(PostField::Note), QString::fromUtf8("Line one\nCafé ^_^"));
        QCOMPARE(fields.Get(PostField::CompanyName), QStringLiteral("Navy ^ Yale"));
        QCOMPARE(fields.Get(PostField::GroupName), QStringLiteral("Personal"));
        QCOMPARE(fields.Get(PostField::Homepage), QStringLiteral("navy.mil"));
        QCOMPARE(fields.Get(PostField::MobilePhone), QStringLiteral("555"));
        QCOMPARE(fields.Get(PostField::FullName), QStringLiteral("Grace Hopper"));
        QCOMPARE(fields.Get(PostField::Picture), QStringLiteral("grace.jpg"));
        QCOMPARE(fields.Get(PostField::CityLine), QString::fromUtf8("København 1050"));
        QCOMPARE(fields.Get(PostField::WorkLabel), QStringLiteral("Work:"));
        QCOMPARE(fields.Get(PostField::MobileLabel), QString::fromUtf8("Cell☎"));
        // The carets after the Note did not shift the fields behind them.
        QCOMPARE(fields.Get(PostField::EmailAddress), QString());
        // The shown entry was read afresh into the working entry.
        QCOMPARE(fixture.book.Store().WorkingEntry().GetFirstName(), std::string("Grace"));
    }

    void theArgumentIsThePlainLineWithCaretsDoubled() {
        Fixture fixture;
        fixture.commands.SetSelected(1);
        fixture.commands.Post(fixture.folder.path(), fixture.desktop);
        const QString line = fixture.desktop.started.at(0).second.at(0);
        QVERIFY(
            line.startsWith(QString::fromUtf8("^Line one\nCafé ^^_^^^ ^Navy ^^ Yale^ ^^ ^^ "
                                              "^Personal^ ^^ ^navy.mil^ ^555^ ^Grace Hopper^ ")));
        QVERIFY(line.endsWith(QString::fromUtf8("^Work:^ ^Home:^ ^Fax:^ ^Pager:^ ^Cell☎^ ")));
    }

    void theBooksCodePageIsRead() {
        Fixture fixture;
        fixture.book.Store().SetCodePage(CodePage::Windows1252);
        bool ok = false;
        fixture.book.Store().Group(0).InsertEntry(1,
                                                  Person("Jos\xe9", "N\xfa\xf1"
                                                                    "ez"),
                                                  ok);
        QVERIFY(ok);
        fixture.commands.SetSelected(1);
        fixture.commands.Post(fixture.folder.path(), fixture.desktop);
        QCOMPARE(fixture.Posted().Get(PostField::FullName), QString::fromUtf8("José Núñez"));
    }

    void withoutSelectionAnEmptiedEntryIsPosted() {
        Fixture fixture;
        fixture.book.Store().WorkingEntry() = *fixture.book.Store().Group(0).EntryAt(1);
        fixture.commands.SetSelected(0);
        QVERIFY(fixture.commands.Post(fixture.folder.path(), fixture.desktop).done);
        QCOMPARE(fixture.desktop.started[0].second[0],
                 QStringLiteral("^^ ^^ ^^ ^^ ^Personal^ ^^ ^^ ^^ ^ ^ ^^ ^^ ^^ ^^ ^^ ^^ "
                                "^Work:^ ^Home:^ ^Fax:^ ^Pager:^ ^") +
                     QString::fromUtf8("Cell☎^ "));
        QCOMPARE(fixture.book.Store().WorkingEntry().GetFirstName(), std::string());
    }

    void everyPostStartsAnotherNote() {
        Fixture fixture;
        fixture.commands.SetSelected(1);
        fixture.commands.Post(fixture.folder.path(), fixture.desktop);
        fixture.commands.Post(fixture.folder.path(), fixture.desktop);
        QCOMPARE(fixture.desktop.started.size(), std::size_t(2));
        QCOMPARE(fixture.desktop.started[0], fixture.desktop.started[1]);
    }

    void aMissingProgramIsReported() {
        Fixture fixture(false);
        fixture.commands.SetSelected(1);
        const CCommandOutcome posted =
            fixture.commands.Post(fixture.folder.path(), fixture.desktop);
        QVERIFY(!posted.done);
        QCOMPARE(posted.messages.size(), std::size_t(1));
        QCOMPARE(posted.messages[0].text, QStringLiteral("Orvanta Poster is not found."));
        QCOMPARE(posted.messages[0].caption, QStringLiteral("ORVPoster"));
        QCOMPARE(posted.messages[0].icon, platform::Icon::Warning);
        QVERIFY(fixture.desktop.started.empty());
    }

    void aFailedStartIsNotReported() {
        Fixture fixture;
        fixture.desktop.succeed = false;
        fixture.commands.SetSelected(1);
        const CCommandOutcome posted =
            fixture.commands.Post(fixture.folder.path(), fixture.desktop);
        QVERIFY(posted.messages.empty());
        QCOMPARE(fixture.desktop.started.size(), std::size_t(1));
    }
};

QTEST_APPLESS_MAIN(TestBookPostCommands)
#include "tst_bookpostcommands.moc"
