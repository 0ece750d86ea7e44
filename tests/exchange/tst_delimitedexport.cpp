#include "StoreBuilders.h"
#include "TestFiles.h"
#include "exchange/DelimitedExport.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

using namespace orvtest;
using exchange::Layout;

Q_DECLARE_METATYPE(exchange::Layout)

namespace {

// Every field its own text, so a column in the wrong place shows.
CEntry FullEntry() {
    CEntry entry;
    entry.SetGroupName("Friends");
    entry.SetCompanyName("Acme");
    entry.SetFirstName("Grace");
    entry.SetLastName("Hopper");
    entry.SetHomePhone("H1");
    entry.SetWorkPhone("W2");
    entry.SetFaxNumber("F3");
    entry.SetMobilePhone("M4");
    entry.SetPagerNumber("P5");
    entry.SetStreetAddress("1 Main St");
    entry.SetCity("Arlington");
    entry.SetState("VA");
    entry.SetZipCode("22201");
    entry.SetEmailAddress("g@x.org");
    entry.SetHomepage("http://x.org");
    entry.SetPicture("/p.jpg");
    entry.SetNote("n");
    return entry;
}

// A device that takes limit bytes and then fails, as a full disk does.
class FullDevice final : public QIODevice {
public:
    explicit FullDevice(qint64 limit) : limit_(limit) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override {
        if (taken_ >= limit_) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 n = std::min(size, limit_ - taken_);
        taken_ += n;
        return n;
    }

private:
    qint64 limit_;
    qint64 taken_ = 0;
};

} // namespace

class TestDelimitedExport : public QObject {
    Q_OBJECT

private slots:
    // The two layouts byte for byte; Group Name is never written.
    void recordLayouts_data() {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("comma") << Layout::Comma
                               << QByteArray("\"Acme\",\"Grace\",\"Hopper\",\"H1\",\"W2\",\"F3\","
                                             "\"M4\",\"P5\",\"1 Main St\",\"Arlington\",\"VA\","
                                             "\"22201\",\"g@x.org\",\"http://x.org\",\"/p.jpg\","
                                             "\"n\"\r\n");
        QTest::newRow("tab") << Layout::Tab
                             << QByteArray("Acme\tGrace\tHopper\tW2\tH1\tF3\tM4\tP5\t1 Main St\t"
                                           "Arlington\tVA\t22201\tg@x.org\thttp://x.org\t/p.jpg\t"
                                           "n\r\n");
    }
    // The header layout: every field under its name, Country included, each value
    // quoted, a note's line break as CR LF.
    void headerLayout() {
        CGroupList list;
        CEntry entry = FullEntry();
        entry.SetCountry("USA");
        entry.SetNote("one\r\ntwo \"2\"");
        Append(list, entry);
        COMPARE_BYTES(exchange::ExportBytes(list, Layout::CommaHeader),
                      "\"First Name\",\"Last Name\",\"Company Name\",\"Home Phone\",\"Work Phone\","
                      "\"Fax Number\",\"Pager Number\",\"Mobile Phone\",\"Email Address\","
                      "\"Homepage\",\"Street Address\",\"City\",\"State\",\"Zip Code\","
                      "\"Country\",\"Picture\",\"Note\"\r\n"
                      "\"Grace\",\"Hopper\",\"Acme\",\"H1\",\"W2\",\"F3\",\"P5\",\"M4\","
                      "\"g@x.org\",\"http://x.org\",\"1 Main St\",\"Arlington\",\"VA\","
                      "\"22201\",\"USA\",\"/p.jpg\",\"one\r\ntwo \"\"2\"\"\"\r\n");
    }

    void recordLayouts() {
        QFETCH(Layout, layout);
        QFETCH(QByteArray, bytes);
        std::string out;
        exchange::AppendRecord(out, FullEntry(), layout);
        COMPARE_BYTES(out, bytes.toStdString());
    }

    // Comma-separated: quotes inside doubled, a line feed becomes CR LF wherever it
    // is, so a note's CR LF becomes CR CR LF. Tab-separated: a value with a TAB or a
    // line break is quoted as spreadsheets quote it; a quote inside a value that does
    // not start with one stays as it is. Empty fields are empty values.
    void valuesAreWrittenUnchanged() {
        CGroupList list;
        Append(list, Person("", "", "Firm"));
        CEntry noted = Person("A \"quoted\", name", "Tab\there");
        noted.SetNote("line one\r\nline two\nend");
        Append(list, noted);
        const std::string comma = exchange::ExportBytes(list, Layout::Comma);
        std::string expected = "\"Firm\"";
        for (int i = 0; i < 15; ++i)
            expected += ",\"\"";
        expected += "\r\n\"\",\"A \"\"quoted\"\", name\",\"Tab\there\"";
        for (int i = 0; i < 12; ++i)
            expected += ",\"\"";
        expected += ",\"line one\r\r\nline two\r\nend\"\r\n";
        COMPARE_BYTES(comma, expected);

        const std::string tab = exchange::ExportBytes(list, Layout::Tab);
        COMPARE_BYTES(tab, "Firm" + std::string(15, '\t') + "\r\n" +
                               "\tA \"quoted\", name\t\"Tab\there\"" + std::string(13, '\t') +
                               "\"line one\r\nline two\nend\"\r\n");
    }

    // A group's placeholder is written like any entry; a group without entries gives
    // an empty file.
    void placeholderAndEmptyGroup() {
        CGroupList list;
        QCOMPARE(exchange::ExportBytes(list, Layout::Comma), std::string());
        Append(list, Person(std::string(CEntry::kPlaceholderName)));
        const std::string tab = exchange::ExportBytes(list, Layout::Tab);
        COMPARE_BYTES(tab, "\t{ EMPTY }" + std::string(14, '\t') + "\r\n");
    }

    void completeName_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Layout>("layout");
        QTest::newRow("no extension, comma")
            << "/t/friends" << 0 << "/t/friends.csv" << Layout::Comma;
        QTest::newRow("upper case still completed")
            << "/t/friends.CSV" << 0 << "/t/friends.CSV.csv" << Layout::Comma;
        QTest::newRow("csv name with the txt filter")
            << "/t/friends.csv" << 1 << "/t/friends.csv.txt" << Layout::Tab;
        QTest::newRow(".csv inside the path")
            << "/t/a.csv.d/friends" << 0 << "/t/a.csv.d/friends" << Layout::Comma;
        QTest::newRow("tab filter") << "/t/friends" << 2 << "/t/friends.tab" << Layout::Tab;
        QTest::newRow("already .tab") << "/t/friends.tab" << 2 << "/t/friends.tab" << Layout::Tab;
        QTest::newRow("header filter")
            << "/t/friends" << 3 << "/t/friends.csv" << Layout::CommaHeader;
    }
    void completeName() {
        QFETCH(QString, chosen);
        QFETCH(int, filter);
        QFETCH(QString, path);
        QFETCH(Layout, layout);
        const exchange::CExportTarget target = exchange::CompleteExportName(chosen, filter);
        QCOMPARE(target.path, path);
        QCOMPARE(target.layout, layout);
        QCOMPARE(target.completed, path != chosen);
    }

    // A write that stops half-way says so, with the device's reason.
    void failedWriteIsReported() {
        FullDevice device(100);
        QString error;
        QVERIFY(!exchange::WriteAll(device, std::string(1000, 'x'), error));
        QCOMPARE(error, QStringLiteral("No space left on device"));
        FullDevice roomy(2000);
        QVERIFY(exchange::WriteAll(roomy, std::string(1000, 'x'), error));

        // Records go out a piece at a time; a failure in any piece is the result.
        CGroupList big;
        for (int i = 0; i < 5000; ++i)
            Append(big, Person(std::string(100, 'a'), std::to_string(i)));
        FullDevice half(300 * 1024);
        QVERIFY(!exchange::WriteRecords(half, big, Layout::Comma, error));
        QBuffer whole;
        whole.open(QIODevice::WriteOnly);
        QVERIFY(exchange::WriteRecords(whole, big, Layout::Comma, error));
        COMPARE_BYTES(whole.data().toStdString(), exchange::ExportBytes(big, Layout::Comma));
    }

    // The file is written whole or not at all: a folder that is not there, and a disk
    // that fills up, leave what was there before and no half-written file.
    void fileWrittenWholeOrNotAtAll() {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!exchange::WriteExportFile(dir.filePath("missing/out.csv"), "x", error));
        QVERIFY(!error.isEmpty());

        const QString path = dir.filePath("out.csv");
        WriteBytes(path, "old");
        struct rlimit old {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        error.clear();
        const bool wrote = exchange::WriteExportFile(path, std::string(100000, 'y'), error);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!wrote);
        QVERIFY(!error.isEmpty());
        QCOMPARE(ReadBytes(path), std::string("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.csv"});

        QVERIFY(exchange::WriteExportFile(path, "new", error));
        QCOMPARE(ReadBytes(path), std::string("new"));
    }
};

QTEST_GUILESS_MAIN(TestDelimitedExport)
#include "tst_delimitedexport.moc"
