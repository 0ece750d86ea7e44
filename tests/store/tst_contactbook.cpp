#include "FakePrompter.h"
#include "TestFiles.h"
#include "store/ContactBook.h"

#include <QTemporaryDir>
#include <QTest>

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
