/*
 * Tests CQuickFind, the name list's type-to-select index, on lists that Listed sorts as the list
 * fill does. A row whose folded line begins with the folded typed text is found first; only when
 * no line begins so, a row with a word beginning that way is found, a word starting after a
 * character that is neither a letter nor a digit. FirstByLooking states that rule as a plain scan
 * of every row. A randomized test with 1500 names checks the index against that scan. Other cases
 * cover hyphens, brackets, commas, accents, ideographs, an empty list and a Windows-1252 list.
 */
#include "app/QuickFind.h"
#include "store/GroupStore.h"
#include "store/SearchFold.h"

#include <QStringList>
#include <QTest>
#include <random>

namespace {

// Items in the name list's own order, as a fill makes them.
std::vector<CNameItem> Listed(const QStringList& names, CodePage page = CodePage::Utf8) {
    // Converts each name from its UI text to the stored text of the given code page, as the file
    // holds it.
    const TextCodec codec(page);
    std::vector<CNameItem> items;
    for (const QString& name : names)
        items.push_back({codec.FromUi(name), int(items.size())});
    // Sorted as the list is, so vector indexes are list rows.
    SortNameItems(items, page);
    return items;
}

QString TextOf(const std::vector<CNameItem>& items, int row) {
    // Row -1 gives an empty string, matching the empty columns of rows where nothing is expected.
    return row < 0 ? QString() : QString::fromStdString(items[std::size_t(row)].text);
}

// What a keystroke selects, the slow way: every row looked at in order.
int FirstByLooking(const std::vector<CNameItem>& items, const QString& typed) {
    // Both the typed text and each line are folded, so case and accents compare alike.
    const QString wanted = FoldForSearch(typed);
    for (std::size_t row = 0; row < items.size(); ++row) {
        if (FoldForSearch(QString::fromStdString(items[row].text)).startsWith(wanted))
            return int(row);
    }
    // Reached only when no line begins with the text: word beginnings in a second pass.
    for (std::size_t row = 0; row < items.size(); ++row) {
        const QString text = FoldForSearch(QString::fromStdString(items[row].text));
        // Starts at 1 because position 0 is the line's beginning, already tried. E.g. "ann
        // berg-lund" with "lund" matches at the 'l' after '-'.
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (!text[i - 1].isLetterOrNumber() && text[i].isLetterOrNumber() &&
                text.mid(i).startsWith(wanted))
                return int(row);
        }
    }
    return -1;
}

} // namespace

class TestQuickFind : public QObject {
    Q_OBJECT

private slots:
    void wordsOnlyWhenNoLineBegins_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("beginning");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("selected");
        // Adds one data row; an empty column means that lookup selects nothing.
        const auto row = [](const char* name, const QString& typed, const QString& beginning,
                            const QString& word, const QString& selected) {
            QTest::newRow(name) << typed << beginning << word << selected;
        };
        row("a beginning wins over an earlier word", "ber", "Berta Li", "Ann Berg-Lund",
            "Berta Li");
        row("after a hyphen", "lund", "", "Ann Berg-Lund", "Ann Berg-Lund");
        row("after a bracket", "bo", "", "Li (Bo)", "Li (Bo)");
        row("after a comma", "anna", "", "M\u00fcller, Anna", "M\u00fcller, Anna");
        row("the first word is the beginning", "zoe", "Zoe Berg", "", "Zoe Berg");
        // "erg" is only inside "Berg", after a letter, so beginning, word and final result are all
        // empty.
        row("inside a word is not a word", "erg", "", "", "");
        // The typed text may itself span words: "berg-lund" matches from the word "Berg".
        row("across words", "berg-lund", "", "Ann Berg-Lund", "Ann Berg-Lund");
        row("accents in the word", "muh", "", "Jo M\u00fchle", "Jo M\u00fchle");
        row("ideographs", "\u5c71\u7530", "", "\u592a\u90ce \u5c71\u7530",
            "\u592a\u90ce \u5c71\u7530");
    }
    void wordsOnlyWhenNoLineBegins() {
        QFETCH(QString, typed);
        QFETCH(QString, beginning);
        QFETCH(QString, word);
        QFETCH(QString, selected);
        const std::vector<CNameItem> items =
            Listed({"Ann Berg-Lund", "Berta Li", "Li (Bo)", "M\u00fcller, Anna", "Zoe Berg",
                    "Jo M\u00fchle", "\u592a\u90ce \u5c71\u7530"});
        CQuickFind find;
        find.Build(items, CodePage::Utf8);
        QCOMPARE(TextOf(items, find.FirstBeginning(typed)).toUtf8(), beginning.toUtf8());
        QCOMPARE(TextOf(items, find.FirstWordBeginning(typed)).toUtf8(), word.toUtf8());
        // Find gives the beginning match when there is one, else the word match.
        QCOMPARE(TextOf(items, find.Find(typed)).toUtf8(), selected.toUtf8());
    }

    void emptyListFindsNothing() {
        CQuickFind find;
        // An empty index yields -1 for both typed and empty text.
        find.Build({}, CodePage::Utf8);
        QCOMPARE(find.Find(QStringLiteral("a")), -1);
        QCOMPARE(find.Find(QString()), -1);
    }

    void oldFileFoldsItsBytes() {
        const std::vector<CNameItem> items = Listed(
            {"Zo\u00eb Adams", "Emre \u00c7elik", "Hans Stra\u00dfe"}, CodePage::Windows1252);
        CQuickFind find;
        find.Build(items, CodePage::Windows1252);
        // Sorted, the rows are "Emre Çelik" 0, "Hans Straße" 1 and "Zoë Adams" 2. "ZOE" reaches
        // Zoë through folding, and "strasse" reaches Straße, so the old file's bytes are folded
        // too; "ł" matches no line.
        QCOMPARE(find.Find(QStringLiteral("ZOE")), 2);
        QCOMPARE(find.Find(QStringLiteral("celik")), 0);
        QCOMPARE(find.Find(QStringLiteral("strasse")), 1);
        QCOMPARE(find.Find(QStringLiteral("\u0142")), -1);
    }

    // Many lines share their beginnings and words, across many blocks of the index, and
    // some fold out of the list's order (Greek and Cyrillic accents sort apart from
    // their plain letters): every typed text selects what looking at each line would.
    void agreesWithLookingAtEveryLine() {
        const QStringList first{"Anna",
                                "anne",
                                "\u00c5sa",
                                "Bj\u00f6rn",
                                "\u0141ukasz",
                                "Zo\u00eb",
                                "zoe",
                                "\u0386\u03bd\u03bd\u03b1",
                                "\u0391\u03bd\u03bd\u03b1",
                                "\u0419\u043e\u0441\u0438\u0444",
                                "\u0418\u0432\u0430\u043d",
                                "\u592a\u90ce",
                                "Ole"};
        const QStringList last{"Berg",         "berg",         "\u00d8st",    "Ost",
                               "Stra\u00dfe",  "Strasser",     "M\u00fcller", "Muller",
                               "\u5c71\u7530", "van der Berg", "O'Neil",      "\u0130nce"};
        // A fixed seed makes the 1500 names the same on every run, so a failure can be repeated.
        std::mt19937 random(7);
        QStringList names;
        for (int i = 0; i < 1500; ++i)
            names << first[int(random() % std::uint32_t(first.size()))] + ' ' +
                         last[int(random() % std::uint32_t(last.size()))];
        const std::vector<CNameItem> items = Listed(names);
        CQuickFind find;
        find.Build(items, CodePage::Utf8);
        // Includes texts that match many lines, texts that match only words, "q" and a lone space.
        const QStringList typed{"a",        "an",           "anna b",       "\u00e5",   "asa",
                                "zoe",      "zo\u00eb",     "ost",          "\u00f8",   "berg",
                                "b",        "strass",       "strasse",      "strasser", "mul",
                                "m\u00fcl", "luk",          "\u03b1\u03bd", "\u0438",   "\u0439",
                                "\u5c71",   "der",          "neil",         "o'n",      "ince",
                                "q",        "van der berg", "ole van",      " "};
        for (const QString& text : typed)
            QVERIFY2(find.Find(text) == FirstByLooking(items, text), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestQuickFind)
#include "tst_quickfind.moc"
