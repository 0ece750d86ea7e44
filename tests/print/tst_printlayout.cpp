/*
 * Checks how entries are laid out for printing, and how the book's print commands use that layout.
 * EntryBlock turns one entry into eleven labelled lines, and WrapBlock wraps them to the page
 * width. SelectedEntryPages and GroupPages place the blocks on pages as lines with a top offset,
 * and PrintPages sends finished pages to a device as one job. Widths come from kTen, ten units per
 * character, so every wrap and page break can be worked out by hand. The last tests run
 * PrintSelected and PrintAll through CBookCommands against a FakePrintDevice, which records jobs
 * and can decline the print dialog or refuse to print.
 */
#include "FakePrintDevice.h"
#include "StoreBuilders.h"
#include "app/BookCommands.h"
#include "print/PrintLayout.h"

#include <QRegularExpression>
#include <QTest>
#include <algorithm>

// Lets CEntry be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(CEntry)

using orvtest::Append;
using orvtest::FakePrintDevice;
using orvtest::Person;

namespace {

// The UTF-8 codec that EntryBlock and SelectedEntryPages use for the entry's text.
const TextCodec kCodec(CodePage::Utf8);
// Every character ten units wide.
const print::TextWidth kTen = [](const QString& text) { return int(text.size()) * 10; };
// When a block ends with a rule (BlockEnd::Rule), this line of 30 dashes replaces the note as its
// last line.
const QString kRule(30, QLatin1Char('-'));

// Fills every field that EntryBlock prints, so no line in the block is left with a bare label.
CEntry FullEntry() {
    CEntry entry = Person("Grace", "Hopper", "Navy");
    entry.SetWorkPhone("555-0101");
    entry.SetHomePhone("555-0102");
    entry.SetMobilePhone("555-0103");
    entry.SetFaxNumber("555-0104");
    entry.SetPagerNumber("555-0105");
    entry.SetStreetAddress("1 Main St");
    entry.SetCity("Arlington");
    entry.SetState("VA");
    entry.SetZipCode("22201");
    entry.SetCountry("USA");
    entry.SetEmailAddress("grace@navy.mil");
    entry.SetHomepage("navy.mil");
    entry.SetNote("Compilers");
    return entry;
}

// The "Name: " lines of a page, top down, without their label.
QStringList Names(const print::PrintedPage& page) {
    QStringList names;
    for (const print::PrintedLine& line : page) {
        if (line.text.startsWith(QLatin1String("Name: ")))
            names << line.text.mid(6);
    }
    return names;
}

// A book whose first group holds the entries, in this order.
struct Book {
    CContactBook book;
    // book is declared before commands, so it is built first and already exists when commands is
    // built from it.
    CBookCommands commands{book};
    explicit Book(const std::vector<CEntry>& entries) {
        for (const CEntry& entry : entries)
            Append(book.Store().Group(0), entry);
    }
};

} // namespace

class TestPrintLayout : public QObject {
    Q_OBJECT

private slots:
    void blocks_data() {
        QTest::addColumn<CEntry>("entry");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QStringList>("lines");
        const QStringList full = {"Company Name: Navy",
                                  "Name: Grace Hopper",
                                  "Work Phone: 555-0101",
                                  "Home Phone: 555-0102",
                                  "Mobile Phone: 555-0103",
                                  "Fax Number: 555-0104",
                                  "Pager Number: 555-0105",
                                  "Address: 1 Main St Arlington, VA 22201 USA",
                                  "Email Address: grace@navy.mil",
                                  "Homepage: navy.mil"};
        QTest::newRow("full, selected")
            << FullEntry() << false << (full + QStringList{"Note: Compilers"});
        // BlockEnd::Note ends the block with the note line, and BlockEnd::Rule ends it with kRule
        // instead, so both forms have eleven lines.
        QTest::newRow("full, all") << FullEntry() << true << (full + QStringList{kRule});
        // Every label stands alone; the name and the address keep their blanks.
        QTest::newRow("company only")
            << Person("", "", "Acme") << false
            << QStringList{"Company Name: Acme", "Name:  ",      "Work Phone: ",   "Home Phone: ",
                           "Mobile Phone: ",     "Fax Number: ", "Pager Number: ", "Address:   ",
                           "Email Address: ",    "Homepage: ",   "Note: "};
        CEntry noted = Person("Ada", "Lovelace");
        // Line ends written as \r\n, \r or \n all come out as \n.
        noted.SetNote("first line\r\nsecond\rthird\nfourth");
        noted.SetCity("London");
        QStringList notedLines = {"Company Name: ",
                                  "Name: Ada Lovelace",
                                  "Work Phone: ",
                                  "Home Phone: ",
                                  "Mobile Phone: ",
                                  "Fax Number: ",
                                  "Pager Number: ",
                                  "Address:  London  ",
                                  "Email Address: ",
                                  "Homepage: ",
                                  "Note: first line\nsecond\nthird\nfourth"};
        QTest::newRow("note of four lines") << noted << false << notedLines;
    }
    void blocks() {
        QFETCH(CEntry, entry);
        QFETCH(bool, all);
        QFETCH(QStringList, lines);
        const std::vector<QString> block =
            print::EntryBlock(entry, all ? print::BlockEnd::Rule : print::BlockEnd::Note, kCodec);
        // Compares the whole block, line by line.
        QCOMPARE(QStringList(block.begin(), block.end()), lines);
    }

    // The selected entry's block from the top of the first page, a line height apart;
    // what does not fit goes on to the next page.
    void selectedEntryPage_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<QList<int>>("perPage");
        QTest::newRow("roomy") << 620 << QList<int>{11};
        // A line fits when its bottom stays within the height: at 110, the eleventh line runs from
        // 100 to 110.
        QTest::newRow("exactly eleven") << 110 << QList<int>{11};
        // At 75, seven lines fit, the last ending at 70. The eighth would end at 80, so the other
        // four start a new page.
        QTest::newRow("seven and a half") << 75 << QList<int>{7, 4};
        // A 9-high page cannot hold a 10-high line, and the result is a single empty page.
        QTest::newRow("no room for a line") << 9 << QList<int>{0};
    }
    void selectedEntryPage() {
        QFETCH(int, height);
        QFETCH(QList<int>, perPage);
        // The third value is the line height, which matches the tops checked below; with kTen, a
        // width of 600 holds 60 characters.
        const auto pages = print::SelectedEntryPages(FullEntry(), {600, height, 10}, kCodec, kTen);
        QList<int> counted;
        for (const print::PrintedPage& page : pages) {
            counted << int(page.size());
            for (std::size_t k = 0; k < page.size(); ++k)
                QCOMPARE(page[k].top, int(k) * 10);
        }
        QCOMPARE(counted, perPage);
        // Skips the text check for the single empty page of the 9-high case.
        if (!pages[0].empty())
            QCOMPARE(pages[0][0].text, QStringLiteral("Company Name: Navy"));
    }

    // Lines wider than the page wrap between words inside the block; a word wider than
    // the line is cut where it fills it; the note keeps its own lines.
    void wrapping_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("printed");
        QTest::newRow("fits") << "Name: Ada Lovelace" << 180 << QStringList{"Name: Ada Lovelace"};
        // A width of 120 holds 12 characters. "Address: 1 " is 11, and adding "Main" would make
        // 15, so the break comes after the blank, which stays on the first line.
        QTest::newRow("between words") << "Address: 1 Main St Arlington" << 120
                                       << QStringList{"Address: 1 ", "Main St ", "Arlington"};
        QTest::newRow("word wider than the line")
            << "Note: abcdefghijklmnopq" << 80
            << QStringList{"Note: ", "abcdefgh", "ijklmnop", "q"};
        QTest::newRow("own lines")
            << "Note: one\ntwo\n\nthree" << 300 << QStringList{"Note: one", "two", "", "three"};
        // Even when the width is narrower than one letter, each line takes one character, so
        // wrapping always moves on.
        QTest::newRow("narrower than a letter") << "ab" << 5 << QStringList{"a", "b"};
    }
    void wrapping() {
        QFETCH(QString, line);
        QFETCH(int, width);
        // Here WrapBlock gets a block of one line, and the empty line in the "own lines" case is
        // kept.
        const std::vector<QString> printed = print::WrapBlock({line}, width, kTen);
        QTEST(QStringList(printed.begin(), printed.end()), "printed");
    }

    // Printed whole: a note of many lines runs on over the following pages, and the
    // wrapped block of Print All's next entry starts a page rather than being split.
    void longBlocksRunOn() {
        CEntry noted = Person("Ada", "Lovelace");
        std::string note;
        for (int i = 0; i < 100; ++i)
            note += "line " + std::to_string(i) + "\r\n";
        // A note of 100 lines, each ending in "\r\n", followed by a last line of 200 x's.
        noted.SetNote(note + std::string(200, 'x'));
        // A height of 620 with 10-high lines gives 62 lines a page, and a width of 600 gives 60
        // characters a line.
        const platform::PageMetrics page{600, 620, 10};
        const auto pages = print::SelectedEntryPages(noted, page, kCodec, kTen);
        QStringList lines;
        for (const print::PrintedPage& one : pages) {
            QVERIFY(int(one.size()) <= 62);
            for (const print::PrintedLine& line : one) {
                QVERIFY(line.text.size() <= 60);
                lines << line.text;
            }
        }
        // 10 lines before the note, then the 100 note lines (the first sharing the label's line),
        // then the 200 x's wrapped 60, 60, 60 and 20 into 4 lines. That is 114 lines in all, more
        // than 62, hence two pages.
        QCOMPARE(lines.size(), 10 + 100 + 4); // "Note: line 0" joins its label
        QCOMPARE(lines[10], QStringLiteral("Note: line 0"));
        QCOMPARE(lines.last(), QString(20, QLatin1Char('x')));
        QCOMPARE(pages.size(), std::size_t(2));

        CGroupStore store;
        for (int i = 0; i < 5; ++i) {
            CEntry entry = Person("P" + std::to_string(i));
            // Only P4 gets a 600-character street; the others get a single letter, so their blocks
            // stay at eleven lines.
            entry.SetStreetAddress(std::string(i == 4 ? 600 : 1, 'a'));
            Append(store.Group(0), entry);
        }
        const auto group = print::GroupPages(store, 0, SortByFirstName, page, kTen);
        // Four blocks of 11 lines, then one of 21 that no longer fits the first page.
        QCOMPARE(group.size(), std::size_t(2));
        // The first page holds 44 lines, and P4's 21 would bring it to 65, over 62. Each name ends
        // in a blank, because the empty last name follows one.
        QCOMPARE(Names(group[0]), (QStringList{"P0 ", "P1 ", "P2 ", "P3 "}));
        QCOMPARE(Names(group[1]), QStringList{"P4 "});
        // P4's address line alone wraps to eleven lines, which makes its block 21 lines long.
        QCOMPARE(group[1].size(), std::size_t(21));
        QCOMPARE(group[1][0].top, 0);
    }

    // Whole blocks of eleven lines per page; the rest of the list on further pages.
    void pageArithmetic_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("pageLines");
        QTest::addColumn<QList<int>>("perPage");
        // 62 / 11 allows 5 blocks a page, so 12 entries print as 5, 5 and 2.
        QTest::newRow("12 on 62 lines") << 12 << 62 << QList<int>{5, 5, 2};
        QTest::newRow("60 on 60 lines") << 60 << 60 << QList<int>(12, 5);
        QTest::newRow("exactly full") << 10 << 55 << QList<int>{5, 5};
        QTest::newRow("one per page") << 3 << 21 << QList<int>{1, 1, 1};
        QTest::newRow("page too small") << 3 << 10 << QList<int>{};
    }
    void pageArithmetic() {
        QFETCH(int, entries);
        QFETCH(int, pageLines);
        QFETCH(QList<int>, perPage);
        CGroupStore store;
        for (int i = 0; i < entries; ++i)
            Append(store.Group(0),
                   Person(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')).toStdString()));
        // h is the line height for this test; the page height below is derived from it.
        const int h = 13;
        // The height is one unit short of pageLines + 1 lines, so exactly pageLines lines fit: for
        // 62, that is 62 * 13 + 12 = 818.
        const platform::PageMetrics page{600, pageLines * h + h - 1, h};
        // Only whole blocks count: 62 / 11, 60 / 11 and 55 / 11 all give 5, 21 / 11 gives 1, and
        // 10 / 11 gives 0, which prints no page at all.
        QCOMPARE(print::EntriesPerPage(page), pageLines / 11);
        const auto pages = print::GroupPages(store, 0, SortByFirstName, page, kTen);
        QList<int> counted;
        QStringList printed;
        for (const print::PrintedPage& one : pages) {
            counted << int(one.size()) / print::kBlockLines;
            // Every page holds only whole blocks.
            QCOMPARE(int(one.size()) % print::kBlockLines, 0);
            for (std::size_t i = 0; i < one.size(); ++i)
                QCOMPARE(one[i].top, int(i) * h); // blocks follow each other from the top
            printed << Names(one);
        }
        QCOMPARE(counted, perPage);
        // With no pages nothing is printed, so the count is checked only when pages are expected.
        if (!perPage.isEmpty())
            QCOMPARE(printed.size(), entries); // each once, in list order
        QVERIFY(std::is_sorted(printed.begin(), printed.end()));
    }

    // The order of the name list in each sort mode; an order leaves out the entries
    // it does not list.
    void threeOrders_data() {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("first name")
            << int(SortByFirstName) << QStringList{"Ada Lovelace", "Alan Turing", "Grace Hopper"};
        QTest::newRow("last name")
            << int(SortByLastName) << QStringList{"Grace Hopper", "Ada Lovelace", "Alan Turing"};
        // The name orders skip Acme, which has no name, and the company order skips Ada Lovelace,
        // who has no company. By company, the order is Acme, Bletchley, Navy, and Acme's name
        // prints as the blank between its empty first and last names.
        QTest::newRow("company") << int(SortByCompany)
                                 << QStringList{" ", "Alan Turing", "Grace Hopper"};
    }
    void threeOrders() {
        QFETCH(int, order);
        CGroupStore store;
        Append(store.Group(0), Person("Grace", "Hopper", "Navy"));
        Append(store.Group(0), Person("Ada", "Lovelace"));
        Append(store.Group(0), Person("Alan", "Turing", "Bletchley"));
        Append(store.Group(0), Person("", "", "Acme"));
        // 62 lines give room for five blocks, so the three entries listed fit on one page.
        const auto pages = print::GroupPages(store, 0, order, {600, 620, 10}, kTen);
        QCOMPARE(pages.size(), std::size_t(1));
        QTEST(Names(pages[0]), "names");
    }

    // Nothing listed still prints its one page, empty.
    void listWithoutEntries_data() {
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("placeholder");
        QTest::newRow("empty group") << int(SortByFirstName) << false;
        QTest::newRow("placeholder by first name") << int(SortByFirstName) << true;
        QTest::newRow("placeholder by last name") << int(SortByLastName) << true;
        QTest::newRow("no companies") << int(SortByCompany) << false;
    }
    void listWithoutEntries() {
        QFETCH(int, order);
        QFETCH(bool, placeholder);
        CGroupStore store;
        // The placeholder entry is not printed, so a group holding only the placeholder prints as
        // empty.
        if (placeholder)
            Append(store.Group(1), Person(std::string(CEntry::kPlaceholderName)));
        // In company order, an entry without a company leaves the list empty as well.
        if (order == SortByCompany)
            Append(store.Group(1), Person("Ada", "Lovelace"));
        const auto pages = print::GroupPages(store, 1, order, {600, 620, 10}, kTen);
        QCOMPARE(pages.size(), std::size_t(1));
        QVERIFY(pages[0].empty());
    }

    // One job titled "Orvanta", a new page between pages, every line where the
    // layout put it.
    void pagesGoToTheDeviceAsOneJob() {
        FakePrintDevice device;
        // Each page is a list of {top, text} lines; the middle page is empty but still goes out as
        // a page.
        const std::vector<print::PrintedPage> pages = {{{0, "a"}, {10, "b"}}, {}, {{0, "c"}}};
        QVERIFY(print::PrintPages(device, pages));
        QCOMPARE(device.jobs.size(), std::size_t(1));
        const FakePrintDevice::Job& job = device.jobs[0];
        QCOMPARE(job.title, QStringLiteral("Orvanta"));
        QVERIFY(job.ended);
        QCOMPARE(job.pages.size(), std::size_t(3));
        QCOMPARE(job.pages[0], (FakePrintDevice::Page{{0, "a"}, {10, "b"}}));
        QVERIFY(job.pages[1].empty());
        QCOMPARE(job.pages[2], (FakePrintDevice::Page{{0, "c"}}));

        // A refusing device makes PrintPages return false, and no job is added to the record.
        device.refuse = true;
        QVERIFY(!print::PrintPages(device, pages));
        QCOMPARE(device.jobs.size(), std::size_t(1));
    }

    // Two people of one name: the one selected is printed, by its place in the group.
    void printSelectedPrintsTheSelectedEntryItself_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("phone");
        QTest::newRow("first") << 1 << "Work Phone: 1";
        QTest::newRow("second") << 2 << "Work Phone: 2";
    }
    void printSelectedPrintsTheSelectedEntryItself() {
        QFETCH(int, position);
        CEntry one = Person("John", "Smith");
        one.SetWorkPhone("1");
        CEntry two = Person("John", "Smith");
        two.SetWorkPhone("2");
        Book book({one, two});
        book.commands.ChangeSortMode(SortByLastName);
        // Selection counts places in the name list from 1, with 0 meaning nothing selected. Both
        // entries are named "John Smith", so only the place tells them apart.
        book.commands.SetSelected(position);
        FakePrintDevice device;
        const CCommandOutcome printed = book.commands.PrintSelected(device);
        QVERIFY(printed.done);
        QVERIFY(printed.messages.empty());
        QCOMPARE(device.jobs.size(), std::size_t(1));
        QCOMPARE(device.jobs[0].pages.size(), std::size_t(1));
        // Texts(0, 0) gives the lines of the first job's first page, which holds one eleven-line
        // block.
        const QStringList lines = device.Texts(0, 0);
        QCOMPARE(lines.size(), 11);
        QCOMPARE(lines[1], QStringLiteral("Name: John Smith")); // not the list's "Smith, John"
        QTEST(lines[2], "phone");
    }

    // What stops Print Selected Entry before anything is printed.
    void printSelectedRefusals_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("choose");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("message");
        const QString select = QStringLiteral("Please select an entry first.");
        QTest::newRow("nothing selected") << 0 << 0 << true << false << false << select;
        // Group 1 holds only the placeholder, so selecting its line counts as having nothing
        // selected.
        QTest::newRow("empty group's line") << 1 << 1 << true << false << false << select;
        // choose set to false declines the print dialog: nothing is printed, and no message is
        // shown.
        QTest::newRow("dialog cancelled") << 0 << 1 << false << false << true << QString();
        QTest::newRow("printer refuses")
            << 0 << 1 << true << true << true << QStringLiteral("Printing error!");
    }
    void printSelectedRefusals() {
        QFETCH(int, group);
        QFETCH(QString, message);
        QFETCH(int, selected);
        QFETCH(bool, choose);
        QFETCH(bool, refuse);
        QFETCH(bool, asked);
        Book book({Person("Ada", "Lovelace")});
        Append(book.book.Store().Group(1), Person(std::string(CEntry::kPlaceholderName)));
        book.commands.ChangeGroup(group);
        book.commands.SetSelected(selected);
        FakePrintDevice device;
        device.choose = choose;
        device.refuse = refuse;
        const CCommandOutcome outcome = book.commands.PrintSelected(device);
        // asked counts print dialogs; when nothing is selected, the dialog never opens.
        QCOMPARE(device.asked > 0, asked);
        QVERIFY(device.jobs.empty());
        QCOMPARE(outcome.messages.size(), std::size_t(message.isEmpty() ? 0 : 1));
        if (!message.isEmpty()) {
            QCOMPARE(outcome.messages[0].text, message);
            QCOMPARE(outcome.messages[0].caption, QStringLiteral("Print"));
            // A refusal shows a Stop box, and a missing selection shows an Information box; both
            // are captioned "Print".
            QCOMPARE(outcome.messages[0].icon, message == QStringLiteral("Printing error!")
                                                   ? platform::Icon::Stop
                                                   : platform::Icon::Information);
        }
    }

    // Print All takes its order into the store, for the list to show, and keeps it.
    void printAllSwitchesTheOrder() {
        Book book({Person("Grace", "Hopper"), Person("Ada", "Lovelace")});
        book.commands.ChangeSortMode(SortByFirstName);
        book.commands.SetSelected(2);
        FakePrintDevice device;
        // The entries are printed in last-name order, while the list has been showing them by
        // first name.
        const CCommandOutcome printed = book.commands.PrintAll(device, SortByLastName);
        QVERIFY(printed.done);
        // The refresh flags name both the list and the sort order, since both change with the
        // switch.
        QCOMPARE(printed.refresh, unsigned(CCommandOutcome::NameList | CCommandOutcome::SortOrder));
        QCOMPARE(printed.select, 2);
        QCOMPARE(book.book.Store().GetSortMode(), int(SortByLastName));
        QCOMPARE(device.jobs.size(), std::size_t(1));
        // By last name, Hopper comes before Lovelace, the reverse of the first-name order used
        // before.
        QCOMPARE(device.Texts(0, 0).filter(QRegularExpression(QStringLiteral("^Name: "))),
                 (QStringList{"Name: Grace Hopper", "Name: Ada Lovelace"}));
    }

    void printAllCancelledOrRefused_data() {
        QTest::addColumn<bool>("choose");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("cancelled")
            << false << false << 620 << int(SortByFirstName) << QStringList{};
        QTest::newRow("refused") << true << true << 620 << int(SortByCompany)
                                 << QStringList{"Printing error!"};
        // Too small a page prints nothing, but the order has been taken.
        QTest::newRow("page too small")
            << true << false << 100 << int(SortByCompany) << QStringList{};
    }
    void printAllCancelledOrRefused() {
        QFETCH(bool, choose);
        QFETCH(bool, refuse);
        QFETCH(int, height);
        Book book({Person("Grace", "Hopper", "Navy")});
        book.commands.ChangeSortMode(SortByFirstName);
        FakePrintDevice device;
        device.choose = choose;
        device.refuse = refuse;
        // Only the height is changed; the rest of the metrics stay as FakePrintDevice sets them.
        device.metrics.height = height;
        const CCommandOutcome outcome = book.commands.PrintAll(device, SortByCompany);
        QVERIFY(device.jobs.empty());
        // done follows whether the print dialog was accepted, even when the printer then refuses
        // or nothing fits.
        QCOMPARE(outcome.done, device.choose);
        QStringList messages;
        for (const platform::MessageBox& box : outcome.messages)
            messages << box.text;
        QTEST(messages, "messages");
        // A declined dialog keeps first-name order; in the other cases, company order is taken
        // before anything is printed.
        QTEST(book.book.Store().GetSortMode(), "mode");
    }
};

// The layout measures text through kTen rather than fonts, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestPrintLayout)
#include "tst_printlayout.moc"
