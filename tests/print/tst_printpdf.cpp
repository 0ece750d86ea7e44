#include "StoreBuilders.h"
#include "platform/QtPrintDevice.h"
#include "print/PrintLayout.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using orvtest::Append;
using orvtest::Person;

namespace {

// The printed lines as pdftotext reads them back, page by page; blanks collapsed, as
// its layout mode spaces words by where they were drawn.
QList<QStringList> ReadBack(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QList<QStringList> pages;
    const QStringList texts = QString::fromUtf8(process.readAllStandardOutput()).split(QChar('\f'));
    for (const QString& page : texts) {
        QStringList lines;
        for (const QString& line : page.split(QChar('\n'))) {
            if (!line.simplified().isEmpty())
                lines << line.simplified();
        }
        pages << lines;
    }
    // The text ends with a form feed: nothing follows the last page.
    if (!pages.isEmpty() && pages.last().isEmpty())
        pages.removeLast();
    return pages;
}

QList<QStringList> Expected(const std::vector<print::PrintedPage>& pages) {
    QList<QStringList> expected;
    for (const print::PrintedPage& page : pages) {
        QStringList lines;
        for (const print::PrintedLine& line : page)
            lines << line.text.simplified();
        expected << lines;
    }
    return expected;
}

} // namespace

class TestPrintPdf : public QObject {
    Q_OBJECT

private slots:
    void init() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
    }

    // A group of twelve through the real printer: the PDF holds the layout's pages and
    // lines, in order.
    void groupPrintsAsLaidOut() {
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("group.pdf"));
        CGroupStore store;
        for (int i = 0; i < 12; ++i) {
            CEntry entry = Person(QStringLiteral("Name%1").arg(i, 2, 10, QChar('0')).toStdString(),
                                  "Zoë", i % 3 == 0 ? "Acme" : "");
            entry.SetWorkPhone("555-01" + std::to_string(10 + i));
            entry.SetCity("Springfield");
            entry.SetZipCode("12345");
            entry.SetNote("first\r\nsecond");
            Append(store.Group(0), entry);
        }
        platform::QtPrintDevice device;
        device.PrintToFile(pdf);
        QVERIFY(device.Choose());
        const platform::PageMetrics page = device.Metrics();
        QVERIFY(page.lineHeight > 0);
        QVERIFY2(print::EntriesPerPage(page) > 0, "a page holds at least one entry");
        const auto pages = print::GroupPages(store, 0, SortByFirstName, page);
        QVERIFY(pages.size() > 1);
        QVERIFY(print::PrintPages(device, pages));
        device.EndDocument();

        const QList<QStringList> read = ReadBack(pdf);
        QCOMPARE(read.size(), qsizetype(pages.size()));
        QCOMPARE(read, Expected(pages));
    }

    // A line longer than the page is cut at its edge: what is printed is the start of
    // the line, and nothing of it lies past the page.
    void longLineIsCutAtThePageEdge() {
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("entry.pdf"));
        CEntry entry = Person("Ada", "Lovelace");
        QString note;
        for (int i = 0; i < 60; ++i)
            note += QStringLiteral("word%1 ").arg(i);
        entry.SetNote(note.toStdString());
        platform::QtPrintDevice device;
        device.PrintToFile(pdf);
        QVERIFY(device.Choose());
        const auto pages =
            print::SelectedEntryPages(entry, device.Metrics(), TextCodec(CodePage::Utf8));
        QVERIFY(print::PrintPages(device, pages));
        device.EndDocument();

        const QList<QStringList> read = ReadBack(pdf);
        QCOMPARE(read.size(), 1);
        QCOMPARE(read[0].size(), print::kBlockLines);
        QCOMPARE(read[0].mid(0, 10), Expected(pages)[0].mid(0, 10));
        const QString printedNote = read[0].last();
        const QString laidOut = pages[0].back().text.simplified();
        QVERIFY2(printedNote.startsWith(QStringLiteral("Note: word0 word1")),
                 qPrintable(printedNote));
        QVERIFY2(laidOut.startsWith(printedNote), qPrintable(printedNote));
        QVERIFY(printedNote.size() < laidOut.size());
    }
};

QTEST_MAIN(TestPrintPdf)
#include "tst_printpdf.moc"
