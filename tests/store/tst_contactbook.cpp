#include "TestFiles.h"
#include "store/ContactBook.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

namespace {

const QString kReadOnly =
    QStringLiteral("File is set to Read-only, can't write the file.\nSave Failed.");

} // namespace

class TestContactBook : public QObject {
    Q_OBJECT

private slots:
    void firstStartCreatesStarterFile() {
        QTemporaryDir dir;
        CContactBook book;
        const QString path = dir.filePath("data.dat");
        QVERIFY(book.UseFile(path).ok);
        QCOMPARE(orvtest::ReadBytes(path), orvtest::ReadBytes(orvtest::DataPath("starter.dat")));
        QVERIFY(!book.LoadFileTrailer());
        QCOMPARE(book.LoadGroups().outcome, CLoadReport::Outcome::Ok);
        QCOMPARE(book.Store().GroupName(0), std::string("Personal"));
        QCOMPARE(book.Store().GroupName(1), std::string("Business"));
        QCOMPARE(CountText(book.Store().Group(0)), std::string(" [empty]"));
        QVERIFY(!book.passwordRequired);

        // Saving adds the trailer; a second book reads back what the first had.
        book.Labels().Set(CFieldLabels::City, "Town:");
        book.Store().SetGroupName(1, "Work");
        book.password = "Secret 1";
        QVERIFY(book.Save().ok);
        CContactBook again;
        QVERIFY(again.UseFile(path).ok);
        QVERIFY(again.LoadFileTrailer());
        QCOMPARE(again.password, std::string("Secret 1"));
        QVERIFY(again.passwordRequired);
        QCOMPARE(again.Labels().Get(CFieldLabels::City), std::string("Town:"));
        QCOMPARE(again.Store().GroupName(1), std::string("Work"));
        QVERIFY(orvtest::ReadBytes(path).find("Secret 1") == std::string::npos);
    }

    // What a save on another thread writes from a copy of the book is what the
    // book's own save writes.
    void saveOnAnotherThreadWritesTheSameFile() {
        QTemporaryDir dir;
        CContactBook book;
        QVERIFY(book.UseFile(dir.filePath("data.dat")).ok);
        book.LoadFileTrailer();
        QCOMPARE(book.LoadGroups().outcome, CLoadReport::Outcome::Ok);
        CEntry entry;
        entry.SetFirstName("Ada");
        QVERIFY(book.Store().AddEntry(entry));
        book.password = "pw";
        book.Labels().Set(CFieldLabels::City, "Town:");

        const CGroupStore snapshot = book.Store();
        const datafile::CFileTrailer trailer = book.TrailerToSave();
        CDataFile other(dir.filePath("other.dat"));
        CSaveReport report;
        std::thread saver([&] { report = other.Write(snapshot, trailer); });
        saver.join();
        QVERIFY(report.ok);
        QVERIFY(book.Save().ok);
        QCOMPARE(orvtest::ReadBytes(dir.filePath("other.dat")), orvtest::ReadBytes(book.Path()));
    }

    // One flipped byte ends the data early and hides the trailer: the book opens
    // with what could be read, reports that once, and its first save keeps the
    // original with the password and labels the new file lacks.
    void damagedBookAtStartKeepsItsOriginal() {
        QTemporaryDir dir;
        const QString path = dir.filePath("data.dat");
        std::string original = orvtest::ReadBytes(orvtest::DataPath("usergroups.dat"));
        original.insert(original.size() / 2, "\x1a");
        original += orvtest::ReadBytes(orvtest::DataPath("trailer.dat"));
        orvtest::WriteBytes(path, original);

        CContactBook book;
        QVERIFY(book.UseFile(path).ok);
        QVERIFY(!book.LoadFileTrailer());
        const CLoadReport loaded = book.LoadGroups();
        QCOMPARE(loaded.outcome, CLoadReport::Outcome::Warning);
        QCOMPARE(loaded.icon, platform::Icon::Warning);
        QVERIFY(book.Save().ok);
        QVERIFY(book.Save().ok);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
                 (QStringList{"data.dat", "data.dat.damaged"}));
        QCOMPARE(orvtest::ReadBytes(path + ".damaged"), original);
        QCOMPARE(book.LoadGroups().outcome, CLoadReport::Outcome::Ok);
    }

    // A folder where the file should be: nothing is created, and the load that
    // follows reports the fatal failure the program ends with.
    void unreadableFileIsAFatalLoad() {
        QTemporaryDir dir;
        const QString path = dir.filePath("data.dat");
        QVERIFY(QDir(dir.path()).mkdir("data.dat"));
        CContactBook book;
        QVERIFY(book.UseFile(path).ok);
        QVERIFY(!book.LoadFileTrailer());
        const CLoadReport loaded = book.LoadGroups();
        QVERIFY(loaded.IsFatal());
        QCOMPARE(loaded.text,
                 QStringLiteral("Fatal error executing the program : can't open file"));
        QCOMPARE(loaded.caption, QStringLiteral("Fatal Error"));
        QCOMPARE(loaded.icon, platform::Icon::Stop);
    }

    // A starter file that cannot be written comes back as the save's failure.
    void starterFileThatCannotBeWrittenIsReported() {
        QTemporaryDir dir;
        orvtest::WriteBytes(dir.filePath("plain"), "x"); // a file where a folder should be
        CContactBook book;
        const CSaveReport created = book.UseFile(dir.filePath("plain/data.dat"));
        QVERIFY(!created.ok);
        QVERIFY2(created.text.startsWith("Writing the file failed: ") &&
                     created.text.endsWith("\nSave Failed."),
                 qPrintable(created.text));
        QCOMPARE(created.caption, QStringLiteral("Error"));
    }

    // Saves as you go hand their first failure to the handler, and the next only
    // after a save went through; a failed full save has been told by its caller, so
    // the failures after it are not handed on either.
    void backgroundFailuresReachTheHandlerOnce() {
        QTemporaryDir dir;
        const QString path = dir.filePath("data.dat");
        QStringList handed;
        CContactBook book;
        QVERIFY(book.UseFile(path).ok);
        QCOMPARE(book.LoadGroups().outcome, CLoadReport::Outcome::Ok);
        book.Saver().SetDelay(0);
        book.SetSaveFailureHandler([&handed](const CSaveReport& report) {
            QVERIFY(!report.ok);
            QCOMPARE(report.caption, QStringLiteral("Error"));
            handed << report.text;
        });
        QSignalSpy saved(&book.Saver(), &CBackgroundSaver::Saved);
        const auto change = [&book, &saved](const char* name) {
            CEntry entry;
            entry.SetFirstName(name);
            QVERIFY(book.Store().AddEntry(entry));
            const qsizetype before = saved.count();
            book.Changed();
            QTRY_COMPARE(saved.count(), before + 1);
        };

        orvtest::MakeReadOnly(path);
        change("Ada");
        change("Bob");
        QCOMPARE(handed, QStringList{kReadOnly});
        QVERIFY(book.HasUnsavedChanges());

        orvtest::MakeWritable(path);
        change("Cy");
        QVERIFY(!book.HasUnsavedChanges());
        orvtest::MakeReadOnly(path);
        change("Dee");
        QCOMPARE(handed, (QStringList{kReadOnly, kReadOnly}));

        // A full save that goes through also lets the next failure be handed on.
        orvtest::MakeWritable(path);
        QVERIFY(book.Save().ok);
        orvtest::MakeReadOnly(path);
        change("Eve");
        QCOMPARE(handed.size(), 3);

        orvtest::MakeWritable(path);
        change("Fay");
        orvtest::MakeReadOnly(path);
        QCOMPARE(book.Save().text, kReadOnly);
        change("Gus");
        QCOMPARE(handed.size(), 3);
        orvtest::MakeWritable(path);
        change("Hal");
        const std::string onDisk = orvtest::ReadBytes(path);
        for (const char* name : {"Ada", "Bob", "Cy", "Dee", "Eve", "Fay", "Gus", "Hal"})
            QVERIFY2(onDisk.find(name) != std::string::npos, name);
    }

    void countText_data() {
        QTest::addColumn<QStringList>("firstNames");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty list") << QStringList{} << " [0 entries]";
        QTest::newRow("placeholder only") << QStringList{"{ EMPTY }"} << " [empty]";
        QTest::newRow("one") << QStringList{"Ada"} << " [1 entry]";
        QTest::newRow("five") << QStringList{"a", "b", "c", "d", "e"} << " [5 entries]";
    }
    void countText() {
        QFETCH(QStringList, firstNames);
        QFETCH(QString, text);
        CGroupList list;
        for (const QString& name : firstNames) {
            CEntry entry;
            entry.SetFirstName(name.toStdString());
            bool ok = false;
            list.InsertEntry(1, entry, ok);
        }
        QCOMPARE(QString::fromStdString(CountText(list)), text);
    }
};

QTEST_GUILESS_MAIN(TestContactBook)
#include "tst_contactbook.moc"
