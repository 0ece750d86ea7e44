/*
 * Prints through the real Qt print device into a PDF file, reads the file back with the external
 * pdftotext tool, and checks that it holds exactly the pages and lines the print layout computed.
 * ReadBack turns the PDF into one list of collapsed lines per page, and Expected turns the
 * layout's pages into the same shape, so the two compare directly. Measure hands the layout the
 * device's own text width, so the layout wraps with the same measure the drawing uses. Each test
 * sets the output file, chooses the device, takes its metrics, lays out, prints and ends the
 * document before reading it back.
 */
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
    // With "-" as its output, pdftotext writes the text to standard output; -layout places words
    // by where they were drawn.
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A failed or stuck run (over 60 s) yields no pages, so the comparisons fail instead of the
    // test hanging.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QList<QStringList> pages;
    // pdftotext separates pages with a form feed.
    const QStringList texts = QString::fromUtf8(process.readAllStandardOutput()).split(QChar('\f'));
    for (const QString& page : texts) {
        QStringList lines;
        for (const QString& line : page.split(QChar('\n'))) {
            // Lines that are blank after collapsing are dropped, so only lines with text are
            // compared.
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

print::TextWidth Measure(const platform::QtPrintDevice& device) {
    // The device is captured by reference, so the returned function must not be used after the
    // device is gone.
    return [&device](const QString& text) { return device.TextWidth(text); };
}

// Collapses blanks the same way ReadBack does, so spacing differences between the layout and
// pdftotext do not count.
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
        // init runs before each test, so every test is skipped when pdftotext is not on the path.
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
            // Names are zero-padded to two digits (i = 3 gives "Name03"); every third entry (0, 3,
            // 6, 9) gets a company, and the non-ASCII name has to survive the trip through the
            // PDF.
            CEntry entry = Person(QStringLiteral("Name%1").arg(i, 2, 10, QChar('0')).toStdString(),
                                  "Zoë", i % 3 == 0 ? "Acme" : "");
            // Phones run from 555-0110 for i = 0 to 555-0121 for i = 11.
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
        const auto pages = print::GroupPages(store, 0, SortByFirstName, page, Measure(device));
        // Twelve entries must spill onto more than one page, so the split at form feeds is
        // exercised.
        QVERIFY(pages.size() > 1);
        QVERIFY(print::PrintPages(device, pages));
        device.EndDocument();

        const QList<QStringList> read = ReadBack(pdf);
        // The page counts are compared first, so a count mismatch is reported on its own before
        // the line-by-line comparison.
        QCOMPARE(read.size(), qsizetype(pages.size()));
        QCOMPARE(read, Expected(pages));
    }

    // A note longer than the page's width and height prints whole: wrapped between
    // words inside the page, on as many pages as it takes, every word in its order.
    void longNotePrintsWhole() {
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("entry.pdf"));
        CEntry entry = Person("Ada", "Lovelace");
        QString note;
        QStringList words;
        // Three thousand distinct words, word0 to word2999, so a lost or swapped word shows in the
        // final comparison.
        for (int i = 0; i < 3000; ++i)
            words << QStringLiteral("word%1").arg(i);
        note = words.join(QLatin1Char(' ')) + QStringLiteral("\r\nlast line");
        entry.SetNote(note.toStdString());
        platform::QtPrintDevice device;
        device.PrintToFile(pdf);
        QVERIFY(device.Choose());
        const platform::PageMetrics page = device.Metrics();
        const auto pages =
            print::SelectedEntryPages(entry, page, TextCodec(CodePage::Utf8), Measure(device));
        QVERIFY(pages.size() > 1);
        for (const print::PrintedPage& one : pages)
            for (const print::PrintedLine& line : one)
                QVERIFY2(device.TextWidth(line.text.trimmed()) <= page.width,
                         qPrintable(line.text));
        QVERIFY(print::PrintPages(device, pages));
        device.EndDocument();

        const QList<QStringList> read = ReadBack(pdf);
        QCOMPARE(read, Expected(pages));
        QStringList lines;
        for (const QStringList& one : read)
            lines << one;
        const QString printed = lines.join(QLatin1Char(' '));
        // Joining every printed line with single spaces undoes the wrapping and the page breaks;
        // the note's line break also becomes a space. So the text after "Note: " (6 characters)
        // must equal the words joined plus " last line", which proves every word printed once, in
        // order, and nothing after it.
        const qsizetype noteAt = printed.indexOf(QStringLiteral("Note: "));
        QVERIFY(noteAt >= 0);
        QCOMPARE(printed.mid(noteAt + 6),
                 words.join(QLatin1Char(' ')) + QStringLiteral(" last line"));
    }
};

QTEST_MAIN(TestPrintPdf)
#include "tst_printpdf.moc"
