/*
 * Drives the book's file commands against a real temporary folder: save as, backup, open and new,
 * each judged by the bytes and first names left on disk and by the file the book then points at.
 * Each test builds a Fixture, whose book holds Ada in data.dat and whose background saver is held
 * back, so a change made through Change stays in memory until a command writes it. Commands answer
 * with a CCommandOutcome whose done flag, messages, refresh bits and selection the tests read.
 * Where the user may be asked, a Begin call comes first and a second call, given the answer,
 * finishes the work.
 */
#include "BookTestHelpers.h"
#include "StoreBuilders.h"
#include "TestFiles.h"
#include "app/BookCommands.h"
#include "store/DataFileFormat.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using orvtest::Person;
using orvtest::ReadBytes;
using orvtest::WriteBytes;

using orvtest::Texts;

namespace {

// A book of one entry kept in data.dat of a folder of its own, loaded as a start
// loads it.
struct Fixture {
    // Every path the tests use is built under this folder through Path, so each test starts from
    // an empty folder of its own.
    QTemporaryDir dir;
    std::unique_ptr<CContactBook> book = std::make_unique<CContactBook>();
    // Members are built in the order they are declared, so the book above already exists when the
    // commands take a reference to it.
    CBookCommands commands{*book};

    Fixture() {
        // UseFile, LoadFileTrailer and LoadGroups run in that order, the order a start uses; the
        // trailer's result is not checked here.
        Require(book->UseFile(Path("data.dat")).ok);
        book->LoadFileTrailer();
        Require(book->LoadGroups().outcome == CLoadReport::Outcome::Ok);
        // Ada is the only entry saved by the fixture, which is why every list of names the tests
        // expect begins with her.
        book->Store().AddEntry(Person("Ada", "Lovelace"));
        Require(book->Save().ok);
        // The first change of a burst goes to the file at once; one that changes
        // nothing opens a burst that lasts the test, so the changes the tests make
        // wait for their commands.
        book->Saver().SetDelay(60 * 60 * 1000);
        book->Changed();
        // Waiting lets whatever write that empty change started finish, so the bytes a test reads
        // from data.dat are settled before it makes its own change.
        book->Saver().Wait();
    }
    // Aborts the whole run with qFatal, because a fixture that failed would make every later check
    // meaningless.
    static void Require(bool ok) {
        if (!ok)
            qFatal("the fixture's book could not be made");
    }
    // "./data.dat" gives a different string for the same file, which the tests use to see whether
    // a command recognises the book's own file.
    QString Path(const QString& name) const { return dir.filePath(name); }
    // A change the user completed, not saved yet.
    void Change(const std::string& first) {
        // The entry and the Changed call reach memory only; the hour-long burst keeps them off
        // disk until a command saves.
        book->Store().AddEntry(Person(first));
        book->Changed();
    }
};

} // namespace

using platform::Answer;

class TestBookFileCommands : public QObject {
    Q_OBJECT

private slots:
    void saveAsMovesTheBookToTheNewFile() {
        Fixture fixture;
        fixture.Change("Grace");
        // Kept to show, after the later save, that the old file was never written again.
        const std::string old = ReadBytes(fixture.Path("data.dat"));
        const QString other = fixture.Path("other.dat");

        const CCommandOutcome saved = fixture.commands.SaveBookAs(other);
        QVERIFY(saved.done);
        // refresh is a set of bits, so the test checks only that NameList is among them.
        QVERIFY(saved.refresh & CCommandOutcome::NameList); // the title names the file
        QCOMPARE(fixture.book->Path(), other);
        QCOMPARE(orvtest::FirstNamesInFile(other), (QStringList{"Ada", "Grace"}));
        QVERIFY(!fixture.book->HasUnsavedChanges());

        // Later changes land in the new file only.
        fixture.Change("Linus");
        QVERIFY(fixture.commands.SaveBook().done);
        QCOMPARE(orvtest::FirstNamesInFile(other), (QStringList{"Ada", "Grace", "Linus"}));
        // data.dat still holds the bytes it had before the save as, so neither Grace nor Linus
        // reached it.
        QCOMPARE(ReadBytes(fixture.Path("data.dat")), old);
    }

    void saveAsThatFailsKeepsTheBookWhereItWas() {
        Fixture fixture;
        fixture.Change("Grace");
        const CCommandOutcome saved =
            fixture.commands.SaveBookAs(fixture.Path("no such folder/other.dat"));
        QVERIFY(!saved.done);
        QCOMPARE(saved.messages.size(), std::size_t(1));
        // A failed save as gives exactly one message, shown with the Stop icon.
        QCOMPARE(saved.messages.front().icon, platform::Icon::Stop);
        QCOMPARE(fixture.book->Path(), fixture.Path("data.dat"));
        // The change still reaches the file the book lives in.
        QVERIFY(fixture.commands.SaveBook().done);
        QCOMPARE(orvtest::FirstNamesInFile(fixture.Path("data.dat")),
                 (QStringList{"Ada", "Grace"}));
    }

    void saveAsOntoItselfIsASave() {
        Fixture fixture;
        fixture.Change("Grace");
        // The same file named another way counts as a plain save and succeeds.
        QVERIFY(fixture.commands.SaveBookAs(fixture.Path("./data.dat")).done);
        QCOMPARE(orvtest::FirstNamesInFile(fixture.Path("data.dat")),
                 (QStringList{"Ada", "Grace"}));
    }

    void backupCopiesTheFileOnDisk() {
        Fixture fixture;
        fixture.Change("Grace"); // not on disk yet
        const std::string onDisk = ReadBytes(fixture.Path("data.dat"));
        // An older file already at the target, to show it is replaced rather than appended to.
        WriteBytes(fixture.Path("backup.dat"), "an older backup");

        QVERIFY(fixture.commands.BackupBook(fixture.Path("backup.dat")).done);
        // The backup matches the file on disk, which lacks Grace, and not the book in memory.
        QCOMPARE(ReadBytes(fixture.Path("backup.dat")), onDisk);
        // The book stays where it is, its change still to be saved.
        QCOMPARE(fixture.book->Path(), fixture.Path("data.dat"));
        QVERIFY(fixture.book->HasUnsavedChanges());
    }

    // The book's own file is refused with one message and no question; a file that
    // is there is replaced only when the user says Yes.
    void backupAsksBeforeReplacing_data() {
        // begun is what BeginBackup reports, asked whether it put a Yes/No question, answer what
        // the user gives, copied whether the target ends up holding the book's bytes.
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("begun");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("copied");
        QTest::newRow("the book itself")
            << "./data.dat" << false << false << int(Answer::Yes) << false;
        QTest::newRow("a new file") << "new.dat" << true << false << int(Answer::Yes) << true;
        QTest::newRow("a file there, Yes") << "old.dat" << true << true << int(Answer::Yes) << true;
        QTest::newRow("a file there, No") << "old.dat" << true << true << int(Answer::No) << false;
    }
    void backupAsksBeforeReplacing() {
        QFETCH(QString, target);
        QFETCH(bool, begun);
        QFETCH(bool, asked);
        QFETCH(int, answer);
        QFETCH(bool, copied);
        Fixture fixture;
        // old.dat exists in every row, but only the rows that target it find it in the way.
        WriteBytes(fixture.Path("old.dat"), "an older backup");
        const std::string book = ReadBytes(fixture.Path("data.dat"));
        const QString path = fixture.Path(target);
        const CCommandOutcome first = fixture.commands.BeginBackup(path);
        QCOMPARE(first.done, begun);
        // Example: "a new file" is begun and not asked, so no message; the book itself is not
        // begun, so its one message is the refusal; old.dat is begun and asked, so one question.
        QCOMPARE(first.messages.size(), std::size_t(begun ? (asked ? 1 : 0) : 1));
        if (asked) {
            QCOMPARE(first.messages.front().buttons, platform::Buttons::YesNo);
            QVERIFY(first.messages.front().text.endsWith(
                "already exists.\nDo you want to replace it?"));
        }
        // The backup is finished only when it was begun, passing the row's answer.
        if (begun)
            QCOMPARE(fixture.commands.BackupBook(path, Answer(answer)).done, copied);
        // For the book itself the target is data.dat, whose bytes always equal the book's, so the
        // comparison would prove nothing.
        if (target != "./data.dat")
            QCOMPARE(ReadBytes(path) == book, copied);
        QCOMPARE(ReadBytes(fixture.Path("data.dat")), book);
    }

    void backupRefusals_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::newRow("the book itself") << "./data.dat"
                                         << "A backup cannot replace the address book it is "
                                            "made of.\nChoose another file.";
        QTest::newRow("a folder that is not there") << "missing/backup.dat"
                                                    << "Writing the file failed";
    }
    void backupRefusals() {
        QFETCH(QString, target);
        QFETCH(QString, message);
        Fixture fixture;
        const std::string before = ReadBytes(fixture.Path("data.dat"));
        const CCommandOutcome backup = fixture.commands.BackupBook(fixture.Path(target));
        QVERIFY(!backup.done);
        QCOMPARE(backup.messages.size(), std::size_t(1));
        // The failure text goes on past the expected start, so only its beginning is compared;
        // QVERIFY2 prints the whole text when it differs.
        QVERIFY2(backup.messages.front().text.startsWith(message),
                 qPrintable(backup.messages.front().text));
        QCOMPARE(ReadBytes(fixture.Path("data.dat")), before);
    }

    void openSavesFirstAndRefusesWhatCannotBeRead_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");
        QTest::newRow("a book") << "other.dat" << true;
        QTest::newRow("not there") << "missing.dat" << false;
        QTest::newRow("a folder") << "folder.dat" << false;
    }
    void openSavesFirstAndRefusesWhatCannotBeRead() {
        QFETCH(QString, name);
        QFETCH(bool, opens);
        Fixture fixture;
        // other.dat is a readable book, missing.dat is never made, and folder.dat is made as a
        // folder below.
        QVERIFY(QFile::copy(orvtest::DataPath("usergroups.dat"), fixture.Path("other.dat")));
        QVERIFY(QDir(fixture.dir.path()).mkdir("folder.dat"));
        // A pending change, so opening another book must first save it to data.dat.
        fixture.Change("Grace");

        const CCommandOutcome open = fixture.commands.BeginOpen(fixture.Path(name));
        QCOMPARE(open.done, opens);
        if (opens) {
            QVERIFY(open.messages.empty());
            QCOMPARE(fixture.book->Path(), fixture.Path(name));
            // What was done in the book left behind reached its file.
            QCOMPARE(orvtest::FirstNamesInFile(fixture.Path("data.dat")),
                     (QStringList{"Ada", "Grace"}));
        } else {
            // The path in the message uses the platform's native separators.
            QCOMPARE(Texts(open), QStringList{"Orvanta cannot open\n" +
                                              QDir::toNativeSeparators(fixture.Path(name)) +
                                              "\n\nThe address book you had open stays open."});
            QCOMPARE(fixture.book->Path(), fixture.Path("data.dat"));
            // On a refusal the book still holds both Ada and the unsaved Grace.
            QCOMPARE(fixture.book->Store().Group(0).GetCount(), 2);
        }
    }

    // A read-only book with nothing to save can be left for another; one with a change
    // the file refuses stays open, the change kept.
    void openFromAReadOnlyBook_data() {
        QTest::addColumn<bool>("changed");
        QTest::newRow("nothing pending") << false;
        QTest::newRow("a change pending") << true;
    }
    void openFromAReadOnlyBook() {
        QFETCH(bool, changed);
        Fixture fixture;
        QVERIFY(QFile::copy(orvtest::DataPath("usergroups.dat"), fixture.Path("other.dat")));
        if (changed)
            fixture.Change("Grace");
        // The file is made writable again before any check, so a failing check, which returns from
        // the test, cannot leave it read-only.
        orvtest::MakeReadOnly(fixture.Path("data.dat"));
        const CCommandOutcome open = fixture.commands.BeginOpen(fixture.Path("other.dat"));
        orvtest::MakeWritable(fixture.Path("data.dat"));
        // With a change pending the save is refused and the open stops; with none, the open goes
        // ahead.
        QCOMPARE(open.done, !changed);
        QCOMPARE(fixture.book->Path(), fixture.Path(changed ? "data.dat" : "other.dat"));
        QCOMPARE(Texts(open),
                 changed
                     ? QStringList{"File is set to Read-only, can't write the file.\nSave Failed."}
                     : QStringList{});
        QCOMPARE(fixture.book->HasUnsavedChanges(), changed);
    }

    void newWritesAStarterFileAndKeepsTheLastChange() {
        Fixture fixture;
        // Junk at the target, to show the new book replaces it with the starter file whole.
        WriteBytes(fixture.Path("new.dat"), "whatever was there");
        fixture.Change("Grace");

        const CCommandOutcome started = fixture.commands.BeginNew(fixture.Path("new.dat"));
        QVERIFY(started.done);
        QCOMPARE(ReadBytes(fixture.Path("new.dat")), datafile::StarterFile());
        QCOMPARE(fixture.book->Path(), fixture.Path("new.dat"));
        // Grace was saved into the old book before the book moved.
        QCOMPARE(orvtest::FirstNamesInFile(fixture.Path("data.dat")),
                 (QStringList{"Ada", "Grace"}));

        // Read in as a start would: both fixed groups hold only their placeholder.
        QVERIFY(fixture.book->LoadGroups().outcome == CLoadReport::Outcome::Ok);
        // BookLoaded selects the first group, as a start does after loading.
        const CCommandOutcome loaded = fixture.commands.BookLoaded(0);
        QCOMPARE(loaded.select, 0);
        QCOMPARE(fixture.book->Store().GetGroupCount(), 2);
        QCOMPARE(CountText(fixture.book->Store().Group(0)), std::string(" [empty]"));
        QCOMPARE(CountText(fixture.book->Store().Group(1)), std::string(" [empty]"));
    }

    // A book in Windows-1252 carries its fixed group names, labels and password into
    // a new book in that book's code page: shown, compared and saved as themselves.
    void newFromAWindows1252BookCarriesItsTexts() {
        Fixture fixture;
        CContactBook& book = *fixture.book;
        book.Store().SetCodePage(CodePage::Windows1252);
        // These byte strings are the Windows-1252 forms of the UTF-8 texts compared below.
        book.Store().SetGroupName(0, "Pers\xF6nlich");
        book.Labels().Set(CFieldLabels::Work, "B\xFCro:");
        book.password = "K\xE4se";
        QVERIFY(book.Save().ok);

        QVERIFY(fixture.commands.BeginNew(fixture.Path("new.dat")).done);
        // The new book is read back the way a start reads it, trailer first, then groups.
        book.LoadFileTrailer();
        QVERIFY(book.LoadGroups().outcome == CLoadReport::Outcome::Ok);
        // The new book is UTF-8 whatever the old book's code page, so its texts were converted on
        // the way.
        QCOMPARE(book.Store().GetCodePage(), CodePage::Utf8);
        const TextCodec codec(book.Store().GetCodePage());
        QCOMPARE(codec.ToUi(book.Store().GroupName(0)), QString::fromUtf8("Persönlich"));
        QCOMPARE(codec.ToUi(book.Labels().Get(CFieldLabels::Work)), QString::fromUtf8("Büro:"));
        // The password is held in the new book's own encoding, so it is compared with the UTF-8
        // text passed through FromUi.
        QCOMPARE(book.password, codec.FromUi(QString::fromUtf8("Käse")));

        // Saved and read again, the new book is whole UTF-8 and asks for the password.
        book.Store().AddEntry(Person("J\xC3\xBCrgen"));
        QVERIFY(book.Save().ok);
        // A second book reads the file on its own, so nothing carried over in memory can make the
        // checks pass.
        CContactBook again;
        QVERIFY(again.UseFile(fixture.Path("new.dat")).ok);
        QVERIFY(again.LoadFileTrailer());
        QVERIFY(again.LoadGroups().outcome == CLoadReport::Outcome::Ok);
        QCOMPARE(again.Store().GetCodePage(), CodePage::Utf8);
        QCOMPARE(again.Store().GroupName(0), std::string("Pers\xC3\xB6nlich"));
        QCOMPARE(again.password, std::string("K\xC3\xA4se"));
        QVERIFY(again.passwordRequired);
    }

    void newOverAReadOnlyFileChangesNothing() {
        Fixture fixture;
        WriteBytes(fixture.Path("new.dat"), "kept");
        orvtest::MakeReadOnly(fixture.Path("new.dat"));
        const CCommandOutcome started = fixture.commands.BeginNew(fixture.Path("new.dat"));
        orvtest::MakeWritable(fixture.Path("new.dat"));
        QVERIFY(!started.done);
        QCOMPARE(Texts(started),
                 QStringList{"File is set to Read-only, can't write the file.\nSave Failed."});
        // The read-only file keeps its bytes and the book stays on data.dat.
        QCOMPARE(ReadBytes(fixture.Path("new.dat")), std::string("kept"));
        QCOMPARE(fixture.book->Path(), fixture.Path("data.dat"));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestBookFileCommands)
#include "tst_bookfilecommands.moc"
