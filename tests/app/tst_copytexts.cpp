/*
 * Tests the copy-text functions and CBookCommands::CopyText directly, with no window and no
 * QApplication. copytext::Text builds raw bytes: all fields and the letter address join their
 * lines with CR LF, the street block joins street, city line and country with lone CRs, and the
 * note comes back as stored. ForClipboard then turns every CR LF and lone CR into LF and decodes
 * the bytes with the book's code page. The tests pin which parts come from the card's shown entry
 * and which from the working entry, and how empty fields become blank lines, trailing separators
 * or dropped lines.
 */
#include "StoreBuilders.h"
#include "app/BookCommands.h"
#include "app/CopyTexts.h"

#include <QTest>

using orvtest::Append;
using orvtest::Person;

Q_DECLARE_METATYPE(CopyItem)
Q_DECLARE_METATYPE(CEntry)

namespace {

// Sets every field including the state, so the city line takes its full "city, state zip" form.
CEntry FullEntry() {
    CEntry entry = Person("Ada", "Lovelace", "Analytical Engines");
    entry.SetHomePhone("555-0101");
    entry.SetWorkPhone("555-0102");
    entry.SetMobilePhone("555-0103");
    entry.SetFaxNumber("555-0104");
    entry.SetPagerNumber("555-0105");
    entry.SetStreetAddress("12 St James's Square");
    entry.SetCity("London");
    entry.SetState("LDN");
    entry.SetZipCode("SW1Y 4JH");
    entry.SetCountry("England");
    entry.SetEmailAddress("ada@example.org");
    entry.SetHomepage("https://ada.example");
    entry.SetNote("Notes on the engine\r\nby the translator");
    return entry;
}

// Keeps the names fixed and varies the five address parts; an empty argument passes an empty
// string to that setter.
CEntry Address(const std::string& street, const std::string& city, const std::string& state,
               const std::string& zip, const std::string& country) {
    CEntry entry = Person("Ken", "Thompson");
    entry.SetStreetAddress(street);
    entry.SetCity(city);
    entry.SetState(state);
    entry.SetZipCode(zip);
    entry.SetCountry(country);
    return entry;
}

// Copies exactly size() bytes, so every comparison below is byte for byte, including CRs.
QByteArray Bytes(const std::string& text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace

class TestCopyTexts : public QObject {
    Q_OBJECT

private slots:
    // Each command on one entry, the card's copy and the working entry alike.
    void textOfEachCommand_data() {
        QTest::addColumn<CEntry>("entry");
        QTest::addColumn<CopyItem>("item");
        QTest::addColumn<QByteArray>("expected");
        // The same entry is passed as both the card's copy and the working entry, so which one
        // Text reads for a part does not change these results.
        const CEntry full = FullEntry();
        QTest::newRow("full name") << full << CopyItem::FullName << QByteArray("Ada Lovelace");
        QTest::newRow("company") << full << CopyItem::CompanyName
                                 << QByteArray("Analytical Engines");
        QTest::newRow("email") << full << CopyItem::EmailAddress << QByteArray("ada@example.org");
        QTest::newRow("work") << full << CopyItem::WorkPhone << QByteArray("555-0102");
        QTest::newRow("home") << full << CopyItem::HomePhone << QByteArray("555-0101");
        QTest::newRow("mobile") << full << CopyItem::MobilePhone << QByteArray("555-0103");
        QTest::newRow("pager") << full << CopyItem::PagerNumber << QByteArray("555-0105");
        QTest::newRow("fax") << full << CopyItem::FaxNumber << QByteArray("555-0104");
        QTest::newRow("street block")
            << full << CopyItem::StreetAddress
            << QByteArray("12 St James's Square\rLondon, LDN SW1Y 4JH\rEngland");
        QTest::newRow("homepage") << full << CopyItem::Homepage
                                  << QByteArray("https://ada.example");
        QTest::newRow("note keeps the book's line ends")
            << full << CopyItem::Note << QByteArray("Notes on the engine\r\nby the translator");
        // Phones are labelled in the order Home, Work, Mobile, Fax, Pager; company and note are
        // left out. Each line ends in CR LF except the homepage, which is the last line here.
        QTest::newRow("all fields") << full << CopyItem::AllFields
                                    << QByteArray("Ada Lovelace\r\n"
                                                  "(Home) 555-0101\r\n"
                                                  "(Work) 555-0102\r\n"
                                                  "(Mobile) 555-0103\r\n"
                                                  "(Fax) 555-0104\r\n"
                                                  "(Pager) 555-0105\r\n"
                                                  "12 St James's Square\r\n"
                                                  "London, LDN SW1Y 4JH\r\n"
                                                  "England\r\n"
                                                  "ada@example.org\r\n"
                                                  "https://ada.example");
        QTest::newRow("letter address, company first")
            << full << CopyItem::LetterAddress
            << QByteArray("Analytical Engines\r\nAda Lovelace\r\n12 St James's Square\r\n"
                          "London, LDN SW1Y 4JH\r\nEngland");

        // A firm has only a company name, which stands in for the full name. Its street block is
        // "\r\r": three empty lines. Its letter address is the company, then a lone space from the
        // two empty names, then empty street, city and country lines.
        CEntry firm = Person({}, {}, "Acme Widgets");
        firm.SetWorkPhone("555-0400");
        QTest::newRow("firm: full name is the firm's")
            << firm << CopyItem::FullName << QByteArray("Acme Widgets");
        QTest::newRow("firm: empty field") << firm << CopyItem::EmailAddress << QByteArray();
        QTest::newRow("firm: street block")
            << firm << CopyItem::StreetAddress << QByteArray("\r\r");
        QTest::newRow("firm: all fields")
            << firm << CopyItem::AllFields << QByteArray("Acme Widgets\r\n(Work) 555-0400\r\n");
        QTest::newRow("firm: letter address")
            << firm << CopyItem::LetterAddress << QByteArray("Acme Widgets\r\n \r\n\r\n\r\n");

        const CEntry names = Person("Alan", "Turing");
        QTest::newRow("names only: all fields")
            << names << CopyItem::AllFields << QByteArray("Alan Turing\r\n");
        QTest::newRow("names only: letter address")
            << names << CopyItem::LetterAddress << QByteArray("Alan Turing\r\n\r\n\r\n");
        QTest::newRow("street only: street block")
            << Address("1 Main St", {}, {}, {}, {}) << CopyItem::StreetAddress
            << QByteArray("1 Main St\r\r");
        // The homepage is the only last line without CR LF; without it, as in the firm and
        // names-only rows, all fields ends in CR LF.
        CEntry homepage = names;
        homepage.SetHomepage("https://turing.example");
        QTest::newRow("home page ends all fields without a line end")
            << homepage << CopyItem::AllFields
            << QByteArray("Alan Turing\r\nhttps://turing.example");
    }
    void textOfEachCommand() {
        QFETCH(CEntry, entry);
        QFETCH(CopyItem, item);
        QFETCH(QByteArray, expected);
        QCOMPARE(Bytes(copytext::Text(item, entry, entry)), expected);
    }

    // The city line: which parts it has, and where it sits among the lines.
    void cityLine_data() {
        // All fields drops empty street, city and country lines, while the letter address always
        // keeps the street, city and country slots. In the "city and zip, no street or country"
        // row, the letter gives name, empty street, "Murray Hill 07974" and an empty country.
        QTest::addColumn<CEntry>("entry");
        QTest::addColumn<QByteArray>("allFields");
        QTest::addColumn<QByteArray>("letter");
        QTest::newRow("city, state, zip")
            << Address("600 Mountain Ave", "Murray Hill", "NJ", "07974", "USA")
            << QByteArray("Ken Thompson\r\n600 Mountain Ave\r\nMurray Hill, NJ 07974\r\nUSA\r\n")
            << QByteArray("Ken Thompson\r\n600 Mountain Ave\r\nMurray Hill, NJ 07974\r\nUSA");
        QTest::newRow("city and zip")
            << Address("600 Mountain Ave", "Murray Hill", {}, "07974", "USA")
            << QByteArray("Ken Thompson\r\n600 Mountain Ave\r\nMurray Hill 07974\r\nUSA\r\n")
            << QByteArray("Ken Thompson\r\n600 Mountain Ave\r\nMurray Hill 07974\r\nUSA");
        QTest::newRow("city and zip, no street or country")
            << Address({}, "Murray Hill", {}, "07974", {})
            << QByteArray("Ken Thompson\r\nMurray Hill 07974\r\n")
            << QByteArray("Ken Thompson\r\n\r\nMurray Hill 07974\r\n");
        // The city is followed by a space even when no state or zip comes after it, giving "Murray
        // Hill ".
        QTest::newRow("city alone keeps its blank")
            << Address({}, "Murray Hill", {}, {}, {})
            << QByteArray("Ken Thompson\r\nMurray Hill \r\n")
            << QByteArray("Ken Thompson\r\n\r\nMurray Hill \r\n");
        QTest::newRow("state and zip")
            << Address({}, {}, "NJ", "07974", {}) << QByteArray("Ken Thompson\r\nNJ 07974\r\n")
            << QByteArray("Ken Thompson\r\n\r\nNJ 07974\r\n");
        QTest::newRow("zip alone")
            << Address({}, {}, {}, "07974", "USA") << QByteArray("Ken Thompson\r\n07974\r\nUSA\r\n")
            << QByteArray("Ken Thompson\r\n\r\n07974\r\nUSA");
        QTest::newRow("no address") << Address({}, {}, {}, {}, {}) << QByteArray("Ken Thompson\r\n")
                                    << QByteArray("Ken Thompson\r\n\r\n\r\n");
    }
    void cityLine() {
        QFETCH(CEntry, entry);
        QFETCH(QByteArray, allFields);
        QFETCH(QByteArray, letter);
        QCOMPARE(Bytes(copytext::AllFields(entry, entry)), allFields);
        QCOMPARE(Bytes(copytext::LetterAddress(entry)), letter);
    }

    // All Fields takes the city line and the country from the working entry, the
    // rest from the card.
    void allFieldsMixesTheCardAndTheWorkingEntry() {
        // All fields takes the name and street from the shown entry but the city line and country
        // from the working entry, so the working entry's changed first name does not appear. The
        // street block takes all three of its parts from the shown entry.
        const CEntry shown = Address("1 Card St", "Cardiff", {}, "CF1", "Wales");
        CEntry working = Address("2 Work Rd", "Leeds", {}, "LS1", "England");
        working.SetFirstName("Other");
        QCOMPARE(copytext::AllFields(shown, working),
                 std::string("Ken Thompson\r\n1 Card St\r\nLeeds LS1\r\nEngland\r\n"));
        QCOMPARE(copytext::Text(CopyItem::StreetAddress, shown, working),
                 std::string("1 Card St\rCardiff CF1\rWales"));
    }

    // What the desktop's clipboard gets: LF line ends, the book's code page read.
    void forClipboard_data() {
        // The bool picks the book's code page: false reads UTF-8, true reads Windows-1252.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("windows1252");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QByteArray() << false << QString("");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << false << QString("a\nb\n");
        QTest::newRow("street block's lone CRs")
            << QByteArray("1 Main St\r\r") << false << QString("1 Main St\n\n");
        QTest::newRow("both") << QByteArray("x\r\ny\rz") << false << QString("x\ny\nz");
        QTest::newRow("UTF-8") << QByteArray("Jos\xc3\xa9") << false << QString::fromUtf8("José");
        QTest::newRow("Windows-1252")
            << QByteArray("Jos\xe9 \x80") << true << QString::fromUtf8("José €");
    }
    void forClipboard() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, windows1252);
        const TextCodec codec(windows1252 ? CodePage::Windows1252 : CodePage::Utf8);
        QTEST(copytext::ForClipboard(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                     codec),
              "expected");
    }

    // Through the commands: the letter address reads the selected entry afresh;
    // the single fields take the card's copy whatever is selected.
    void commandsCopyForTheClipboard() {
        // SetSelected(2) picks the second entry appended to group 0, and SetSelected(0) means
        // nothing is selected. The letter address reloads the working entry from that selection,
        // replacing "Stale". Full name and all fields then read the shown entry. For all fields,
        // the shown entry has no street, so that line is dropped, and the city line and country
        // come from the working entry just loaded.
        CContactBook book;
        CGroupStore& store = book.Store();
        Append(store.Group(0), Person("Alan", "Turing"));
        Append(store.Group(0), FullEntry());
        CBookCommands commands(book);
        const CEntry shown = Person("Grace", "Hopper", "Navy");

        commands.SetSelected(2);
        store.WorkingEntry() = Person("Stale");
        QCOMPARE(commands.CopyText(CopyItem::LetterAddress, shown),
                 QString("Analytical Engines\nAda Lovelace\n12 St James's Square\n"
                         "London, LDN SW1Y 4JH\nEngland"));
        QCOMPARE(store.WorkingEntry().GetFirstName(), std::string("Ada"));
        QCOMPARE(commands.CopyText(CopyItem::FullName, shown), QString("Grace Hopper"));
        QCOMPARE(commands.CopyText(CopyItem::AllFields, shown),
                 QString("Grace Hopper\nLondon, LDN SW1Y 4JH\nEngland\n"));

        // Nothing selected: the working entry is emptied, the form stays.
        commands.SetSelected(0);
        // With nothing selected, the working entry is emptied, giving " \n\n\n". Company still
        // comes from the shown entry, and an empty shown entry gives an empty note.
        QCOMPARE(commands.CopyText(CopyItem::LetterAddress, shown), QString(" \n\n\n"));
        QCOMPARE(store.WorkingEntry().GetFirstName(), std::string());
        QCOMPARE(commands.CopyText(CopyItem::CompanyName, shown), QString("Navy"));
        QCOMPARE(commands.CopyText(CopyItem::Note, CEntry()), QString(""));
    }

    void commandsReadTheBooksCodePage() {
        CContactBook book;
        CGroupStore& store = book.Store();
        // Setting the store's code page makes CopyText decode with Windows-1252. The entry's bytes
        // are written in that page, and the expected strings are their decoded forms, with the
        // note's CR LF turned into LF.
        store.SetCodePage(CodePage::Windows1252);
        CEntry entry = Person("Jos\xe9", "Mart\xed");
        entry.SetNote("Caf\xe9\r\nBar");
        Append(store.Group(0), entry);
        CBookCommands commands(book);
        commands.SetSelected(1);
        QCOMPARE(commands.CopyText(CopyItem::Note, entry), QString::fromUtf8("Café\nBar"));
        QCOMPARE(commands.CopyText(CopyItem::LetterAddress, CEntry()),
                 QString::fromUtf8("José Martí\n\n\n"));
    }
};

QTEST_APPLESS_MAIN(TestCopyTexts)
#include "tst_copytexts.moc"
