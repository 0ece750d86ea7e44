/*
 * Qt Test cases for CEntry. They check how Pack joins fields into five packed texts with a 0x05
 * separator and how Unpack splits them back. They also cover the derived name and address strings,
 * Clear, copying and moving, and the placeholder and nameless checks. Most cases are data-driven:
 * a _data slot adds named rows, and the matching slot fetches the columns and compares them with
 * CEntry getters.
 */
#include "store/Entry.h"

#include <QTest>

using F = CEntry::Field;
using P = CEntry::Packed;

namespace {

// The separator Pack puts between the parts of one packed text; expected packed texts below are
// built by joining parts with it.
const std::string S5 = "\x05";

// Builds an entry whose packed text `which` is `packed`, then unpacks it. Pack runs first so the
// other four packed texts hold only the separators of an empty entry, as the first test shows, and
// unpack to empty fields.
CEntry Unpacked(P which, const std::string& packed) {
    CEntry entry;
    entry.Pack();
    entry.SetPacked(which, packed);
    entry.Unpack();
    return entry;
}

} // namespace

class TestEntry : public QObject {
    Q_OBJECT

private slots:
    // Empty fields still leave their separators: Phone joins five parts and so holds four
    // separators, while each other text joins two parts and holds one.
    void packOfEmptyEntryHoldsOnlySeparators() {
        CEntry entry;
        entry.Pack();
        QCOMPARE(entry.GetPacked(P::Name), S5);
        QCOMPARE(entry.GetPacked(P::Phone), S5 + S5 + S5 + S5);
        QCOMPARE(entry.GetPacked(P::State), S5);
        QCOMPARE(entry.GetPacked(P::Zip), S5);
        QCOMPARE(entry.GetPacked(P::Email), S5);
    }

    // Checks the order of the parts inside each packed text, then round-trips them through a fresh
    // entry.
    void packPutsPartsInStoredOrder() {
        CEntry entry;
        entry.SetFirstName("Ada");
        entry.SetCompanyName("Engines");
        entry.SetHomePhone("h");
        entry.SetFaxNumber("f");
        entry.SetPagerNumber("p");
        entry.SetMobilePhone("m");
        entry.SetWorkPhone("w");
        entry.SetState("NY");
        entry.SetPicture("/pic.jpg");
        entry.SetZipCode("10001");
        entry.SetCountry("USA");
        entry.SetEmailAddress("a@b.c");
        entry.SetHomepage("http://x");
        entry.Pack();
        QCOMPARE(entry.GetPacked(P::Name), "Ada" + S5 + "Engines");
        QCOMPARE(entry.GetPacked(P::Phone), "h" + S5 + "f" + S5 + "p" + S5 + "m" + S5 + "w");
        QCOMPARE(entry.GetPacked(P::State), "NY" + S5 + "/pic.jpg");
        QCOMPARE(entry.GetPacked(P::Zip), "10001" + S5 + "USA");
        QCOMPARE(entry.GetPacked(P::Email), "a@b.c" + S5 + "http://x");

        // Only the five packed texts are carried over, so Unpack alone must rebuild every field
        // from 1 on; field 0, the group name, is not compared.
        CEntry back;
        for (const P which : {P::Name, P::Phone, P::State, P::Zip, P::Email})
            back.SetPacked(which, entry.GetPacked(which));
        back.Unpack();
        for (int f = 1; f < CEntry::kFieldCount; ++f)
            QCOMPARE(back.Get(F(f)), entry.Get(F(f)));
    }

    // Gives each two-part packed text the same four rows, tagged by its enum value so row names
    // stay unique. Only the first separator splits: A, sep, B, sep, C gives A and B, sep, C, and
    // text with no separator fills the first field and empties the second.
    void unpackTwoPartTexts_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("packed");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        const auto rows = {P::Name, P::State, P::Zip, P::Email};
        for (const P which : rows) {
            const QByteArray tag = QByteArray::number(int(which));
            QTest::newRow(tag + " no separator")
                << int(which) << QByteArray("A") << QByteArray("A") << QByteArray("");
            QTest::newRow(tag + " one") << int(which)
                                        << QByteArray("A\x05"
                                                      "B")
                                        << QByteArray("A") << QByteArray("B");
            QTest::newRow(tag + " two keeps the rest") << int(which)
                                                       << QByteArray("A\x05"
                                                                     "B\x05"
                                                                     "C")
                                                       << QByteArray("A")
                                                       << QByteArray("B\x05"
                                                                     "C");
            QTest::newRow(tag + " empty")
                << int(which) << QByteArray("") << QByteArray("") << QByteArray("");
        }
    }
    void unpackTwoPartTexts() {
        QFETCH(int, which);
        QFETCH(QByteArray, packed);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        // Indexed by the Packed value, so the order must follow the enum; the Phone pair at index
        // 1 is never read, because the _data rows leave Phone out.
        static const std::pair<F, F> fields[] = {{F::FirstName, F::CompanyName},
                                                 {F::HomePhone, F::WorkPhone}, // unused
                                                 {F::State, F::Picture},
                                                 {F::ZipCode, F::Country},
                                                 {F::EmailAddress, F::Homepage}};
        // The other four packed texts hold only separators, so only the pair read here can hold
        // data.
        const CEntry entry = Unpacked(P(which), packed.toStdString());
        const auto [a, b] = fields[which];
        QCOMPARE(entry.Get(a), first.toStdString());
        QCOMPARE(entry.Get(b), second.toStdString());
    }

    // The phone text splits into home, fax, pager, mobile and work in that order. Missing parts
    // come out empty, and separators beyond the fourth stay inside the work phone: six parts give
    // work = E, sep, F.
    void unpackPhones_data() {
        QTest::addColumn<QByteArray>("packed");
        QTest::addColumn<QList<QByteArray>>("phones"); // home, fax, pager, mobile, work
        QTest::newRow("no separator") << QByteArray("A") << QList<QByteArray>{"A", "", "", "", ""};
        QTest::newRow("two separators") << QByteArray("A\x05"
                                                      "B\x05"
                                                      "C")
                                        << QList<QByteArray>{"A", "B", "C", "", ""};
        QTest::newRow("four") << QByteArray("A\x05"
                                            "B\x05"
                                            "C\x05"
                                            "D\x05"
                                            "E")
                              << QList<QByteArray>{"A", "B", "C", "D", "E"};
        QTest::newRow("five: work keeps the last two") << QByteArray("A\x05"
                                                                     "B\x05"
                                                                     "C\x05"
                                                                     "D\x05"
                                                                     "E\x05"
                                                                     "F")
                                                       << QList<QByteArray>{"A", "B", "C", "D",
                                                                            "E\x05"
                                                                            "F"};
        QTest::newRow("empty parts")
            << QByteArray("\x05\x05\x05\x05") << QList<QByteArray>{"", "", "", "", ""};
    }
    void unpackPhones() {
        QFETCH(QByteArray, packed);
        QFETCH(QList<QByteArray>, phones);
        // Fax and work start as "stale", so the rows show that Unpack overwrites every phone field
        // and empties those with no part.
        CEntry entry;
        entry.SetFaxNumber("stale");
        entry.SetWorkPhone("stale");
        entry.SetPacked(P::Phone, packed.toStdString());
        entry.Unpack();
        QCOMPARE(entry.GetHomePhone(), phones[0].toStdString());
        QCOMPARE(entry.GetFaxNumber(), phones[1].toStdString());
        QCOMPARE(entry.GetPagerNumber(), phones[2].toStdString());
        QCOMPARE(entry.GetMobilePhone(), phones[3].toStdString());
        QCOMPARE(entry.GetWorkPhone(), phones[4].toStdString());
    }

    // The full name is always first, a space, then last, even when either is empty, so no names
    // gives a lone space. The list name is "last, first" when last is set, keeping ", " if first
    // is empty, and just first otherwise.
    void derivedNames_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("last");
        QTest::addColumn<QByteArray>("fullName");
        QTest::addColumn<QByteArray>("listName");
        QTest::newRow("both") << QByteArray("Ada") << QByteArray("Lovelace")
                              << QByteArray("Ada Lovelace") << QByteArray("Lovelace, Ada");
        QTest::newRow("none") << QByteArray() << QByteArray() << QByteArray(" ") << QByteArray();
        QTest::newRow("last only") << QByteArray() << QByteArray("Lovelace")
                                   << QByteArray(" Lovelace") << QByteArray("Lovelace, ");
        QTest::newRow("first only")
            << QByteArray("Ada") << QByteArray() << QByteArray("Ada ") << QByteArray("Ada");
    }
    void derivedNames() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, last);
        QFETCH(QByteArray, fullName);
        QFETCH(QByteArray, listName);
        CEntry entry;
        entry.SetFirstName(first.toStdString());
        entry.SetLastName(last.toStdString());
        QCOMPARE(entry.GetFullName(), fullName.toStdString());
        QCOMPARE(entry.GetListName(), listName.toStdString());
    }

    // Per these rows, the comma appears only when city and state are both set, and a state is
    // always followed by a space even with no zip. City and zip alone join with a space, and a
    // lone zip stands bare.
    void cityStateZip_data() {
        QTest::addColumn<QByteArray>("city");
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("all") << QByteArray("Springfield") << QByteArray("IL") << QByteArray("62701")
                             << QByteArray("Springfield, IL 62701");
        QTest::newRow("city only") << QByteArray("Springfield") << QByteArray()
                                   << QByteArray("62701") << QByteArray("Springfield 62701");
        QTest::newRow("state only")
            << QByteArray() << QByteArray("IL") << QByteArray() << QByteArray("IL ");
        QTest::newRow("zip only") << QByteArray() << QByteArray() << QByteArray("62701")
                                  << QByteArray("62701");
        QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("city and state, no zip") << QByteArray("Springfield") << QByteArray("IL")
                                                << QByteArray() << QByteArray("Springfield, IL ");
    }
    void cityStateZip() {
        QFETCH(QByteArray, city);
        QFETCH(QByteArray, state);
        QFETCH(QByteArray, zip);
        QFETCH(QByteArray, expected);
        CEntry entry;
        entry.SetCity(city.toStdString());
        entry.SetState(state.toStdString());
        entry.SetZipCode(zip.toStdString());
        QCOMPARE(entry.GetCityStateZip(), expected.toStdString());
    }

    // Clear empties fields 1 onward but keeps field 0, the group name. It does not touch the
    // packed texts, which still hold what Pack made before the Clear.
    void clearKeepsGroupNameAndPackedTexts() {
        CEntry entry;
        for (int f = 0; f < CEntry::kFieldCount; ++f)
            entry.Set(F(f), "x" + std::to_string(f));
        entry.Pack();
        // Taken as its own string before Clear, so the check after it compares with the value from
        // before.
        const std::string packedName(entry.GetPacked(P::Name));
        entry.Clear();
        QCOMPARE(entry.GetGroupName(), std::string("x0"));
        for (int f = 1; f < CEntry::kFieldCount; ++f)
            QVERIFY2(entry.Get(F(f)).empty(), std::to_string(f).c_str());
        QCOMPARE(entry.GetPacked(P::Name), packedName);
    }

    // Copies share their texts until one of them changes a text.
    void settingATextLeavesCopiesAlone() {
        CEntry entry;
        entry.SetFirstName("Ada");
        entry.SetNote("first line\nsecond");
        CEntry copy = entry;
        copy.SetFirstName("Grace");
        QCOMPARE(entry.GetFirstName(), std::string("Ada"));
        QCOMPARE(copy.GetFirstName(), std::string("Grace"));
        // The note that neither changed still reads the same in both.
        QCOMPARE(copy.GetNote(), entry.GetNote());

        // A text set from one of the entry's own texts, whose block is replaced.
        copy.SetLastName(copy.Get(F::Note));
        QCOMPARE(copy.GetLastName(), std::string("first line\nsecond"));
        // CStr must give the new last name as well, not the text of the replaced block.
        QCOMPARE(std::string(copy.CStr(F::LastName)), copy.GetLastName());

        // After the move, the source must equal a default entry and CStr must still yield an empty
        // string.
        CEntry moved = std::move(copy);
        QCOMPARE(moved.GetFirstName(), std::string("Grace"));
        QVERIFY(copy == CEntry()); // NOLINT(bugprone-use-after-move): moved-from is empty
        QCOMPARE(std::string(copy.CStr(F::FirstName)), std::string());
    }

    // All fields, the group name among them, and the packed texts carry over in a copy, and
    // operator== agrees.
    void copyCarriesEveryText() {
        CEntry entry;
        for (int f = 0; f < CEntry::kFieldCount; ++f)
            entry.Set(F(f), "v" + std::to_string(f));
        entry.Pack();
        const CEntry copy = entry;
        QVERIFY(copy == entry);
        QCOMPARE(copy.GetGroupName(), std::string("v0"));
        QCOMPARE(copy.GetPacked(P::Phone), entry.GetPacked(P::Phone));
    }

    // A default entry is nameless, and a company name alone ends that. IsPlaceholder requires the
    // first name to be exactly "{ EMPTY }" in upper case; a group name does not stop it.
    void placeholderAndNameless() {
        CEntry entry;
        QVERIFY(entry.IsNameless());
        entry.SetCompanyName("Acme");
        QVERIFY(!entry.IsNameless());

        CEntry placeholder;
        placeholder.SetGroupName("Friends");
        placeholder.SetFirstName("{ EMPTY }");
        QVERIFY(placeholder.IsPlaceholder());
        placeholder.SetFirstName("{ empty }");
        QVERIFY(!placeholder.IsPlaceholder());
        // Any detail typed in makes it a real entry.
        for (int f = int(F::LastName); f < CEntry::kFieldCount; ++f) {
            CEntry edited;
            edited.SetFirstName("{ EMPTY }");
            edited.Set(F(f), "x");
            QVERIFY2(!edited.IsPlaceholder(), std::to_string(f).c_str());
        }
    }
};

// Runs the slots without a GUI application; the moc include supplies the Q_OBJECT code for the
// class defined in this .cpp.
QTEST_GUILESS_MAIN(TestEntry)
#include "tst_entry.moc"
