/*
 * Checks the Post command, which starts the note program with the selected entry's fields. The
 * Fixture fills the first group with Grace, whose note and company hold line breaks, carets and
 * UTF-8 text, sets its own Mobile label, and makes an empty file at the path PostProgram gives
 * unless told not to. FakeDesktop records each start instead of running anything. The tests read
 * the started arguments back through note::PostText and note::ParsePostFields, so they check the
 * caret-delimited line and its field order as the note reads them, plus the file the fields travel
 * in.
 */
#include "FakeDesktop.h"
#include "StoreBuilders.h"
#include "app/BookCommands.h"
#include "note/PostFields.h"

#include <QFile>
#include <QFileInfo>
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
    // Declared after the book so the reference it takes is to a book that already exists.
    CBookCommands commands{book};
    // Records each started program as a pair of path and arguments in started.
    FakeDesktop desktop;
    QTemporaryDir folder;

    explicit Fixture(bool withProgram = true) {
        // The third argument lands in CompanyName, as the first test reads it back.
        CEntry grace = Person("Grace", "Hopper", "Navy ^ Yale");
        grace.SetNote("Line one\r\nCaf\xc3\xa9 ^_^");
        // The literal is split because a hex escape takes every hex digit after it, and "b" is
        // one.
        grace.SetCity("K\xc3\xb8"
                      "benhavn");
        grace.SetZipCode("1050");
        grace.SetHomepage("navy.mil");
        grace.SetMobilePhone("555");
        grace.SetPicture("grace.jpg");
        Append(book.Store().Group(0), grace);
        book.Labels().Set(CFieldLabels::Mobile, "Cell\xe2\x98\x8e");
        if (withProgram) {
            // Opening for writing creates the file; it is closed when program leaves the block.
            QFile program(CBookCommands::PostProgram(folder.path()));
            QVERIFY(program.open(QIODevice::WriteOnly));
        }
    }
    // The text handed to the one note started, as the note reads it.
    QString PostedText() const {
        // Empty unless exactly one note started, so a test that started none or two sees no text.
        if (desktop.started.size() != 1)
            return {};
        return note::PostText(desktop.started[0].second);
    }
    note::CPostFields Posted() const { return note::ParsePostFields(PostedText()); }
};

} // namespace

class TestBookPostCommands : public QObject {
    Q_OBJECT

private slots:
    void theSelectedEntryStartsANote() {
        Fixture fixture;
        // Positions in a group start at 1, so this selects Grace.
        fixture.commands.SetSelected(1);
        const CCommandOutcome posted =
            fixture.commands.Post(fixture.folder.path(), fixture.desktop);
        QVERIFY(posted.done);
        QVERIFY(!posted.changed);
        QVERIFY(posted.messages.empty());
        QCOMPARE(fixture.desktop.started.size(), std::size_t(1));
        QCOMPARE(fixture.desktop.started[0].first, fixture.folder.filePath("orvpost"));

        const note::CPostFields fields = fixture.Posted();
        // The note's CRLF arrives as a single line feed.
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
        const QString line = fixture.PostedText();
        QVERIFY(
            line.startsWith(QString::fromUtf8("^Line one\nCafé ^^_^^^ ^Navy ^^ Yale^ ^^ ^^ "
                                              "^Personal^ ^^ ^navy.mil^ ^555^ ^Grace Hopper^ ")));
        // The last five fields are the labels, the custom Mobile label among them.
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
        // The book's code page is applied, so the name reaches the note as UTF-8 text.
        QCOMPARE(fixture.Posted().Get(PostField::FullName), QString::fromUtf8("José Núñez"));
    }

    void withoutSelectionAnEmptiedEntryIsPosted() {
        Fixture fixture;
        // The working entry holds a copy of Grace, to show that without a selection it is emptied
        // rather than posted.
        fixture.book.Store().WorkingEntry() = *fixture.book.Store().Group(0).EntryAt(1);
        fixture.commands.SetSelected(0);
        QVERIFY(fixture.commands.Post(fixture.folder.path(), fixture.desktop).done);
        QCOMPARE(fixture.PostedText(),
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
        // Each note has a file of its own to read.
        QVERIFY(fixture.desktop.started[0].second[1] != fixture.desktop.started[1].second[1]);
        QCOMPARE(note::PostText(fixture.desktop.started[0].second),
                 note::PostText(fixture.desktop.started[1].second));
    }

    void aMissingProgramIsReported() {
        Fixture fixture(false);
        fixture.commands.SetSelected(1);
        const CCommandOutcome posted =
            fixture.commands.Post(fixture.folder.path(), fixture.desktop);
        QVERIFY(!posted.done);
        QCOMPARE(posted.messages.size(), std::size_t(1));
        // A missing program is a Warning with the poster's own caption, and nothing is started.
        QCOMPARE(posted.messages[0].text, QStringLiteral("Orvanta Poster is not found."));
        QCOMPARE(posted.messages[0].caption, QStringLiteral("ORVPoster"));
        QCOMPARE(posted.messages[0].icon, platform::Icon::Warning);
        QVERIFY(fixture.desktop.started.empty());
    }

    // Nothing of the entry is on the command line, where every user could read it;
    // the file it travels in is the owner's alone, and holds an entry of any size.
    void theEntryTravelsInAPrivateFile() {
        Fixture fixture;
        // 300 KiB of note plus "\r\nsecret end"; CRLF becomes one line feed, so the note read back
        // is 300 * 1024 + 11 characters.
        std::string note(300 * 1024, 'n');
        note += "\r\nsecret end";
        CEntry big = Person("Big", "Note");
        big.SetNote(note);
        Append(fixture.book.Store().Group(0), big);
        fixture.commands.SetSelected(2);
        QVERIFY(fixture.commands.Post(fixture.folder.path(), fixture.desktop).done);
        QCOMPARE(fixture.desktop.started.size(), std::size_t(1));
        const QStringList arguments = fixture.desktop.started[0].second;
        QCOMPARE(arguments.size(), 2);
        QCOMPARE(arguments[0], QStringLiteral("--fields-file"));
        // Neither the note's text nor any field value appears on the command line.
        QVERIFY(!arguments.join(' ').contains("Note"));
        const QFileInfo file(arguments[1]);
        QVERIFY(file.isFile());
        // Masking out the owner's and user's read and write bits must leave nothing, so no group
        // or other bit is set.
        QCOMPARE(file.permissions() &
                     ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                 QFile::Permissions());
        const note::CPostFields fields = fixture.Posted();
        QCOMPARE(fields.Get(PostField::FullName), QStringLiteral("Big Note"));
        QVERIFY(fields.Get(PostField::Note).endsWith(QStringLiteral("\nsecret end")));
        QCOMPARE(fields.Get(PostField::Note).size(), qsizetype(300 * 1024 + 11));
        QVERIFY(!QFileInfo::exists(arguments[1])); // read once, then gone
    }

    // A note that cannot start says so, and leaves no file behind.
    void aFailedStartIsReported() {
        Fixture fixture;
        // The fake desktop reports a failed start while still recording the arguments.
        fixture.desktop.succeed = false;
        fixture.commands.SetSelected(1);
        const CCommandOutcome posted =
            fixture.commands.Post(fixture.folder.path(), fixture.desktop);
        QCOMPARE(posted.messages.size(), std::size_t(1));
        QCOMPARE(posted.messages[0].text, QStringLiteral("Orvanta Poster could not be started."));
        QCOMPARE(posted.messages[0].caption, QStringLiteral("ORVPoster"));
        QCOMPARE(fixture.desktop.started.size(), std::size_t(1));
        // value(1) gives an empty path when there is no second argument, so the check still runs.
        QVERIFY(!QFileInfo::exists(fixture.desktop.started[0].second.value(1)));
    }
};

// Runs without making any application object.
QTEST_APPLESS_MAIN(TestBookPostCommands)
#include "tst_bookpostcommands.moc"
