#include "FakePrompter.h"
#include "TestFiles.h"
#include "store/ContactBook.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

using orvtest::FakePrompter;

class TestContactBook : public QObject {
    Q_OBJECT

private slots:
    void firstStartCreatesStarterFile() {
        QTemporaryDir dir;
        FakePrompter prompter;
        CContactBook book(prompter);
        const QString path = dir.filePath("data.dat");
        QVERIFY(book.UseFile(path));
        QCOMPARE(orvtest::ReadBytes(path), orvtest::ReadBytes(orvtest::DataPath("starter.dat")));
        QVERIFY(!book.LoadFileTrailer());
        book.LoadGroups();
        QCOMPARE(book.Store().GroupName(0), std::string("Personal"));
        QCOMPARE(book.Store().GroupName(1), std::string("Business"));
        QCOMPARE(CountText(book.Store().Group(0)), std::string(" [empty]"));
        QVERIFY(!book.passwordRequired);

        // Saving adds the trailer; a second book reads back what the first had.
        book.Labels().Set(CFieldLabels::City, "Town:");
        book.Store().SetGroupName(1, "Work");
        book.password = "Secret 1";
        QVERIFY(book.Save());
        CContactBook again(prompter);
        QVERIFY(again.UseFile(path));
        QVERIFY(again.LoadFileTrailer());
        QCOMPARE(again.password, std::string("Secret 1"));
        QVERIFY(again.passwordRequired);
        QCOMPARE(again.Labels().Get(CFieldLabels::City), std::string("Town:"));
        QCOMPARE(again.Store().GroupName(1), std::string("Work"));
        QVERIFY(orvtest::ReadBytes(path).find("Secret 1") == std::string::npos);
        QVERIFY(prompter.messages.empty());
    }

    // What a save on another thread writes from a copy of the book is what the
    // book's own save writes.
    void saveOnAnotherThreadWritesTheSameFile() {
        QTemporaryDir dir;
        FakePrompter prompter;
        CContactBook book(prompter);
        QVERIFY(book.UseFile(dir.filePath("data.dat")));
        book.LoadFileTrailer();
        book.LoadGroups();
        CEntry entry;
        entry.SetFirstName("Ada");
        QVERIFY(book.Store().AddEntry(entry));
        book.password = "pw";
        book.Labels().Set(CFieldLabels::City, "Town:");

        const CGroupStore snapshot = book.Store();
        const datafile::CFileTrailer trailer = book.TrailerToSave();
        CDataFile other(dir.filePath("other.dat"), prompter);
        CSaveReport report;
        std::thread saver([&] { report = other.Write(snapshot, trailer); });
        saver.join();
        QVERIFY(report.ok);
        QVERIFY(book.Save());
        QCOMPARE(orvtest::ReadBytes(dir.filePath("other.dat")), orvtest::ReadBytes(book.Path()));
        QVERIFY(prompter.messages.empty());
    }

    // One flipped byte ends the data early and hides the trailer: the book opens
    // with what could be read, says so once, and its first save keeps the original
    // with the password and labels the new file lacks.
    void damagedBookAtStartKeepsItsOriginal() {
        QTemporaryDir dir;
        const QString path = dir.filePath("data.dat");
        std::string original = orvtest::ReadBytes(orvtest::DataPath("usergroups.dat"));
        original.insert(original.size() / 2, "\x1a");
        original += orvtest::ReadBytes(orvtest::DataPath("trailer.dat"));
        orvtest::WriteBytes(path, original);

        FakePrompter prompter;
        CContactBook book(prompter);
        QVERIFY(book.UseFile(path));
        QVERIFY(!book.LoadFileTrailer());
        book.LoadGroups();
        QCOMPARE(prompter.messages.size(), std::size_t(1));
        QCOMPARE(prompter.messages[0].icon, platform::Icon::Warning);
        QVERIFY(book.Save());
        QVERIFY(book.Save());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
                 (QStringList{"data.dat", "data.dat.damaged"}));
        QCOMPARE(orvtest::ReadBytes(path + ".damaged"), original);
        QCOMPARE(prompter.messages.size(), std::size_t(1));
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
