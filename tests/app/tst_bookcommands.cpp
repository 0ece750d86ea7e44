/*
 * Exercises the commands a contact book's window runs, each test on a fresh two-group book,
 * checking both the outcome a command returns and the book it leaves behind. Most commands come in
 * pairs: a Begin call checks the selection or prepares a working value and may ask a question, and
 * a finishing call (Added, Edited, Delete, RenameGroup, AddGroup) applies it. A CCommandOutcome
 * reports whether the command was carried out (done), whether the book now needs saving (changed),
 * which views to refill (refresh flags), what to select, and any message boxes. Positions in a
 * group's list start at 1, and 0 means nothing is selected.
 */
#include "StoreBuilders.h"
#include "app/BookCommands.h"

#include <QTemporaryDir>
#include <QTest>

using orvtest::Append;
using orvtest::Person;

namespace {

// A book of two fixed groups: Alan and Grace in the first, the second empty but for its
// placeholder, as a load leaves it.
struct Fixture {
    // The book is declared before the commands so it is constructed first, since the commands are
    // built from a reference to it.
    CContactBook book;
    CBookCommands commands{book};

    // Alan lands at position 1 and Grace at position 2 of group 0. Group 1's only entry is a
    // placeholder carrying the group name "Business", which the rename test collides with.
    Fixture() {
        CGroupStore& store = book.Store();
        Append(store.Group(0), Person("Alan", "Turing"));
        Append(store.Group(0), Person("Grace", "Hopper", "Navy"));
        CEntry placeholder = Person(std::string(CEntry::kPlaceholderName));
        placeholder.SetGroupName("Business");
        Append(store.Group(1), placeholder);
    }
    // Follows the store's current group, so after ChangeGroup the checks read the newly chosen
    // list.
    const CGroupList& Current() const { return book.Store().Group(book.Store().CurrentGroup()); }
};

} // namespace

class TestBookCommands : public QObject {
    Q_OBJECT

private slots:
    // BeginAdd hands out a blank entry to fill in. Added inserts it at position 1 ahead of Alan
    // and Grace (count 2 to 3) and gives it the current group's name "Personal". It then selects
    // the new entry and asks only for the name list to be refilled.
    void addPutsTheEntryInFrontAndSelectsIt() {
        Fixture fixture;
        CEntry& entry = fixture.commands.BeginAdd();
        QVERIFY(entry.GetFirstName().empty());
        entry.SetFirstName("Barbara");
        const CCommandOutcome added = fixture.commands.Added();
        QVERIFY(added.done);
        QVERIFY(added.changed);
        QCOMPARE(added.refresh, unsigned(CCommandOutcome::NameList));
        QCOMPARE(added.select, 1);
        QVERIFY(added.messages.empty());
        QCOMPARE(fixture.Current().GetCount(), 3);
        QCOMPARE(fixture.Current().EntryAt(1)->GetFirstName(), std::string("Barbara"));
        QCOMPARE(fixture.Current().EntryAt(1)->GetGroupName(), std::string("Personal"));
        QCOMPARE(fixture.commands.Selected(), 1);
    }

    // Group 1 holds just its placeholder, so the count stays at 1 after the add: the new entry
    // takes the placeholder's place instead of joining it.
    void addToAnEmptyGroupReplacesItsPlaceholder() {
        Fixture fixture;
        fixture.commands.ChangeGroup(1);
        fixture.commands.BeginAdd().SetFirstName("Edsger");
        QVERIFY(fixture.commands.Added().done);
        QCOMPARE(fixture.Current().GetCount(), 1);
        QCOMPARE(fixture.Current().EntryAt(1)->GetFirstName(), std::string("Edsger"));
    }

    // The edit works on the store's working entry, a copy that Edited writes back at the same
    // position (2). Beginning an edit is not yet a change to the book, and Alan at position 1 is
    // untouched.
    void editChangesTheSelectedEntryInPlace() {
        Fixture fixture;
        fixture.commands.SetSelected(2);
        const CCommandOutcome begun = fixture.commands.BeginEdit();
        QVERIFY(begun.done);
        QVERIFY(!begun.changed);
        QVERIFY(begun.messages.empty());
        CEntry& working = fixture.book.Store().WorkingEntry();
        QCOMPARE(working.GetFirstName(), std::string("Grace"));
        working.SetCompanyName("Yale");
        const CCommandOutcome edited = fixture.commands.Edited();
        QVERIFY(edited.done);
        QVERIFY(edited.changed);
        QCOMPARE(edited.select, 2);
        QCOMPARE(fixture.Current().EntryAt(2)->GetCompanyName(), std::string("Yale"));
        QCOMPARE(fixture.Current().EntryAt(1)->GetFirstName(), std::string("Alan"));
    }

    // Position 0 means no selection, and 3 is one past the two entries of group 0.
    void commandsWithoutAnEntryAreRefused_data() {
        QTest::addColumn<int>("selected");
        QTest::newRow("nothing selected") << 0;
        QTest::newRow("past the last") << 3;
    }
    // Without an entry, BeginEdit refuses with one message. Edited and Delete then have nothing
    // begun to act on, so neither is done and the group keeps both entries.
    void commandsWithoutAnEntryAreRefused() {
        QFETCH(int, selected);
        Fixture fixture;
        fixture.commands.SetSelected(selected);
        const CCommandOutcome edit = fixture.commands.BeginEdit();
        QVERIFY(!edit.done);
        QCOMPARE(edit.messages.size(), std::size_t(1));
        QCOMPARE(edit.messages.front().text, QString("You must select a name"));
        QCOMPARE(edit.messages.front().caption, QString("Oops..."));
        // Nothing to save, nothing edited.
        QVERIFY(!fixture.commands.Edited().done);
        QVERIFY(!fixture.commands.Delete(platform::Answer::Yes).done);
        QCOMPARE(fixture.Current().GetCount(), 2);
    }

    // The confirmation quotes the entry as the list shows it in each sort mode: "First Last",
    // "Last, First", or the company alone.
    void deleteAsksAboutTheListedTextFirst_data() {
        QTest::addColumn<int>("sortMode");
        QTest::addColumn<QString>("shown");
        QTest::newRow("first name") << int(SortByFirstName) << "Grace Hopper";
        QTest::newRow("last name") << int(SortByLastName) << "Hopper, Grace";
        QTest::newRow("company") << int(SortByCompany) << "Navy";
    }
    // A No answer leaves both entries in place and can be followed by a Yes to the same question.
    // The deletion clears the selection, and Alan is left alone at position 1.
    void deleteAsksAboutTheListedTextFirst() {
        QFETCH(int, sortMode);
        QFETCH(QString, shown);
        Fixture fixture;
        fixture.commands.ChangeSortMode(sortMode);
        fixture.commands.SetSelected(2);
        const CCommandOutcome question = fixture.commands.BeginDelete();
        QVERIFY(question.done);
        QCOMPARE(question.messages.size(), std::size_t(1));
        QCOMPARE(question.messages.front().text, "Do you really want to delete [" + shown + "] ?");
        QCOMPARE(question.messages.front().caption, QString("Confirmation"));
        QCOMPARE(question.messages.front().buttons, platform::Buttons::YesNo);

        QVERIFY(!fixture.commands.Delete(platform::Answer::No).done);
        QCOMPARE(fixture.Current().GetCount(), 2);
        const CCommandOutcome deleted = fixture.commands.Delete(platform::Answer::Yes);
        QVERIFY(deleted.done);
        QVERIFY(deleted.changed);
        QCOMPARE(deleted.select, 0);
        QCOMPARE(fixture.Current().GetCount(), 1);
        QCOMPARE(fixture.Current().EntryAt(1)->GetFirstName(), std::string("Alan"));
        QCOMPARE(fixture.commands.Selected(), 0);
    }

    // The placeholder can be selected and asked about like an entry, but even a Yes answer does
    // not remove it, so the empty group keeps its single line.
    void emptyGroupsItemIsAskedAboutButNotRemoved() {
        Fixture fixture;
        fixture.commands.ChangeGroup(1);
        fixture.commands.SetSelected(1);
        const CCommandOutcome question = fixture.commands.BeginDelete();
        // As the list shows it: a full name with an empty last name.
        QCOMPARE(question.messages.front().text,
                 QString("Do you really want to delete [{ EMPTY } ] ?"));
        QVERIFY(!fixture.commands.Delete(platform::Answer::Yes).done);
        QCOMPARE(fixture.Current().GetCount(), 1);
    }

    // A sort change refills the list and the sort control but keeps the same entry selected (2). A
    // group change selects nothing, and it refreshes the card as well as the list.
    void sortKeepsTheSelectionAndGroupChangeDropsIt() {
        Fixture fixture;
        fixture.commands.SetSelected(2);
        const CCommandOutcome sorted = fixture.commands.ChangeSortMode(SortByLastName);
        QCOMPARE(fixture.book.Store().GetSortMode(), int(SortByLastName));
        QVERIFY(!sorted.changed); // the order is a preference, not part of the book
        QCOMPARE(sorted.refresh, unsigned(CCommandOutcome::NameList | CCommandOutcome::SortOrder));
        QCOMPARE(sorted.select, 2);

        const CCommandOutcome changed = fixture.commands.ChangeGroup(1);
        QCOMPARE(fixture.book.Store().CurrentGroup(), 1);
        QCOMPARE(changed.select, 0);
        QVERIFY(changed.refresh & CCommandOutcome::NameList);
        QVERIFY(changed.refresh & CCommandOutcome::Card);
        QCOMPARE(fixture.commands.Selected(), 0);
        // An index past the last group makes group 0 current again, not group 7.
        fixture.commands.ChangeGroup(7); // a group that does not exist
        QCOMPARE(fixture.book.Store().CurrentGroup(), 0);
    }

    // SetSortMode, unlike ChangeSortMode, refreshes only the sort order and leaves the name list
    // for ShowFound. ShowFound(group, position) then refills the list and selects position 2.
    void searchHitIsShownInTheOrderGiven() {
        Fixture fixture;
        const CCommandOutcome ordered = fixture.commands.SetSortMode(SortByCompany);
        // The list waits for the hit: one refill, not two.
        QCOMPARE(ordered.refresh, unsigned(CCommandOutcome::SortOrder));
        QCOMPARE(fixture.book.Store().GetSortMode(), int(SortByCompany));
        const CCommandOutcome shown = fixture.commands.ShowFound(0, 2);
        QVERIFY(shown.done);
        QVERIFY(!shown.changed);
        QCOMPARE(shown.refresh, unsigned(CCommandOutcome::NameList));
        QCOMPARE(shown.select, 2);
        QCOMPARE(fixture.commands.Selected(), 2);
        // A hit outside the current group is not shown in its list.
        QVERIFY(!fixture.commands.ShowFound(1, 1).done);
        QCOMPARE(fixture.commands.Selected(), 2);
    }

    // Add and Rename refuse an empty name and one another group has, the fixed groups
    // included, in any case; a group keeps its own name on Rename.
    void groupNamesMustBeTellableApart_data() {
        // rename picks RenameGroup on the current group (0, "Personal") over AddGroup. refusal is
        // the expected message, empty when the name is accepted.
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("refusal");
        const QString empty = "A group needs a name. Type one, or choose Cancel.";
        QTest::newRow("add empty") << false << QByteArray("") << empty;
        QTest::newRow("add blanks") << false << QByteArray("   ") << empty;
        // Blanks are trimmed and case is ignored, so "personal " matches the fixed group, and the
        // refusal quotes the stored spelling "Personal".
        QTest::newRow("add a fixed group's name")
            << false << QByteArray("personal ")
            << "There is already a group named \"Personal\". Type another name.";
        QTest::newRow("add a new name") << false << QByteArray("Friends") << QString();
        QTest::newRow("rename to empty") << true << QByteArray(" ") << empty;
        QTest::newRow("rename to the other group's")
            << true << QByteArray("Business")
            << "There is already a group named \"Business\". Type another name.";
        // Comparing against every other group but its own lets group 0 keep "Personal".
        QTest::newRow("rename to its own name") << true << QByteArray("Personal") << QString();
    }
    // The book gets a file in a temporary folder before the group commands run.
    void groupNamesMustBeTellableApart() {
        QFETCH(bool, rename);
        QFETCH(QByteArray, name);
        QFETCH(QString, refusal);
        QTemporaryDir folder;
        Fixture fixture;
        QVERIFY(fixture.book.UseFile(folder.filePath("data.dat")).ok);
        const int groups = fixture.book.Store().GetGroupCount();
        if (rename)
            fixture.commands.BeginRenameGroup();
        else
            QVERIFY(fixture.commands.BeginAddGroup().done);
        // The finishing command reads the name from the store's GroupNameText, which the test
        // fills between the Begin call and the finish, as a name box would.
        fixture.book.Store().GroupNameText = name.toStdString();
        const CCommandOutcome outcome =
            rename ? fixture.commands.RenameGroup() : fixture.commands.AddGroup();
        QCOMPARE(outcome.done, refusal.isEmpty());
        QStringList texts;
        for (const platform::MessageBox& box : outcome.messages)
            texts << box.text;
        QCOMPARE(texts, refusal.isEmpty() ? QStringList() : QStringList{refusal});
        // Only an accepted Add adds a group; for example, "Friends" takes the count from 2 to 3,
        // while every rename row leaves it at 2.
        QCOMPARE(fixture.book.Store().GetGroupCount(),
                 groups + (!rename && refusal.isEmpty() ? 1 : 0));
        QCOMPARE(fixture.book.Store().GroupName(0), std::string("Personal"));
    }

    // Relabelling a field only redraws the card, yet it marks the book changed. So does a rename
    // that keeps the group's own name. GroupsEdited drops the selection from 1 to 0.
    void changesThatReachTheFile() {
        Fixture fixture;
        CFieldLabels labels;
        labels.Set(CFieldLabels::City, "Town:");
        const CCommandOutcome relabelled = fixture.commands.LabelsChanged(labels);
        QVERIFY(relabelled.changed);
        QCOMPARE(relabelled.refresh, unsigned(CCommandOutcome::Card));
        QCOMPARE(fixture.book.Labels().Get(CFieldLabels::City), std::string("Town:"));
        fixture.commands.BeginRenameGroup();
        QVERIFY(fixture.commands.RenameGroup().changed);
        fixture.commands.SetSelected(1);
        const CCommandOutcome edited = fixture.commands.GroupsEdited();
        QVERIFY(edited.changed);
        QCOMPARE(edited.select, 0);
    }

    // The old password must be the book's exactly, the new one typed twice alike; an
    // empty new one removes the protection. A refusal leaves the password as it was.
    void changePassword_data() {
        // current is the stored password as bytes; stored is the bytes expected afterwards.
        // windows1252 switches the book's code page before the password is set.
        QTest::addColumn<bool>("windows1252");
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("refusal"); // empty when accepted
        QTest::addColumn<QByteArray>("stored");
        const QString wrong = "You entered wrong old password.";
        const QString mismatch = "The new and confirmed password don't match.\n\nPlease try again.";
        // With no password, the old box is left empty and counts as correct.
        QTest::newRow("set from none, old box disabled") << false << QByteArray() << ""
                                                         << "Secret 1"
                                                         << "Secret 1"
                                                         << "" << QByteArray("Secret 1");
        QTest::newRow("none stays none") << false << QByteArray() << ""
                                         << ""
                                         << ""
                                         << "" << QByteArray();
        QTest::newRow("change") << false << QByteArray("abc") << "abc"
                                << "New pw"
                                << "New pw"
                                << "" << QByteArray("New pw");
        QTest::newRow("remove") << false << QByteArray("abc") << "abc"
                                << ""
                                << ""
                                << "" << QByteArray();
        QTest::newRow("wrong old") << false << QByteArray("abc") << "abd"
                                   << "x"
                                   << "x" << wrong << QByteArray("abc");
        // The old password is compared case-sensitively, so "ABC" fails against "abc".
        QTest::newRow("old differs only in case") << false << QByteArray("abc") << "ABC"
                                                  << "x"
                                                  << "x" << wrong << QByteArray("abc");
        QTest::newRow("old left empty") << false << QByteArray("abc") << ""
                                        << ""
                                        << "" << wrong << QByteArray("abc");
        // Typing an old password when the book has none is refused just as a wrong one is.
        QTest::newRow("old typed when there is none") << false << QByteArray() << "abc"
                                                      << "x"
                                                      << "x" << wrong << QByteArray();
        QTest::newRow("mismatch") << false << QByteArray("abc") << "abc"
                                  << "new"
                                  << "New" << mismatch << QByteArray("abc");
        QTest::newRow("confirmation left empty") << false << QByteArray() << ""
                                                 << "new"
                                                 << "" << mismatch << QByteArray();
        // Both checks fail here, but only the old-password message is given, so that check runs
        // first.
        QTest::newRow("wrong old is told before a mismatch") << false << QByteArray("abc") << "x"
                                                             << "a"
                                                             << "b" << wrong << QByteArray("abc");
        QTest::newRow("utf-8 book holds any character")
            << false << QByteArray("\xc3\xa9") << QString::fromUtf8("\xc3\xa9")
            << QString::fromUtf8("\xd0\x96\xe2\x82\xac")
            << QString::fromUtf8("\xd0\x96\xe2\x82\xac") << ""
            << QByteArray("\xd0\x96\xe2\x82\xac");
        // In a Windows-1252 book, the typed old password is matched against the stored bytes in
        // that code page. The new one is stored converted into it.
        QTest::newRow("windows-1252 book in its own code page")
            << true << QByteArray("\xe9") << QString::fromUtf8("\xc3\xa9")
            << QString::fromUtf8("\xe2\x82\xac") << QString::fromUtf8("\xe2\x82\xac") << ""
            << QByteArray("\x80");
        // A new password with characters that the code page cannot hold is refused. The message
        // lists those characters and the old password stays.
        QTest::newRow("windows-1252 book cannot hold the new one")
            << true << QByteArray("abc") << "abc" << QString::fromUtf8("a\xd0\x96")
            << QString::fromUtf8("a\xd0\x96")
            << QString::fromUtf8("This address book is kept in the Windows-1252 code page, which "
                                 "has no place for these characters: \xd0\x96\nPlease choose a "
                                 "password without them.")
            << QByteArray("abc");
        // Converted, the character would be '?', as the password is.
        QTest::newRow("windows-1252 old one is matched exactly")
            << true << QByteArray("a?") << QString::fromUtf8("a\xd0\x96") << ""
            << "" << wrong << QByteArray("a?");
    }
    // Each row starts from position 2 selected and passwordRequired set, so the checks show that
    // ChangePassword touches neither.
    void changePassword() {
        QFETCH(bool, windows1252);
        QFETCH(QByteArray, current);
        QFETCH(QString, old);
        QFETCH(QString, typed);
        QFETCH(QString, confirm);
        QFETCH(QString, refusal);
        QFETCH(QByteArray, stored);
        Fixture fixture;
        CContactBook& book = fixture.book;
        if (windows1252)
            book.Store().SetCodePage(CodePage::Windows1252);
        book.password = current.toStdString();
        book.passwordRequired = true; // only the question at start clears it
        fixture.commands.SetSelected(2);

        const CCommandOutcome outcome = fixture.commands.ChangePassword(old, typed, confirm);
        QCOMPARE(outcome.done, refusal.isEmpty());
        // Saved as you go: the change is what makes the save write the new password.
        QCOMPARE(outcome.changed, refusal.isEmpty());
        // A password change redraws nothing and leaves the selection as it was, whether accepted
        // or refused.
        QCOMPARE(outcome.refresh, unsigned(CCommandOutcome::None));
        QCOMPARE(outcome.select, CCommandOutcome::kKeepSelection);
        if (refusal.isEmpty()) {
            QVERIFY(outcome.messages.empty());
        } else {
            QCOMPARE(outcome.messages.size(), std::size_t(1));
            QCOMPARE(outcome.messages[0].text, refusal);
            // Refusals use the application's name as the caption, not "Oops..." as the entry
            // commands do.
            QCOMPARE(outcome.messages[0].caption, QString("Orvanta"));
            QCOMPARE(outcome.messages[0].buttons, platform::Buttons::Ok);
        }
        QCOMPARE(QByteArray::fromStdString(book.password), stored);
        QVERIFY(book.passwordRequired);
        QCOMPARE(fixture.commands.Selected(), 2);
    }

    // texts gives NameListText's result for modes 0, 1 and 2, with "-" standing for no text.
    void nameListTextAndRows_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QStringList>("texts"); // by last, first, company; "-" left out
        QTest::newRow("person") << "Ada"
                                << "Lovelace"
                                << "" << QStringList{"Lovelace, Ada", "Ada Lovelace", "-"};
        QTest::newRow("firm only") << ""
                                   << ""
                                   << "Acme" << QStringList{"-", "-", "Acme"};
        QTest::newRow("both") << "Grace"
                              << "Hopper"
                              << "Navy" << QStringList{"Hopper, Grace", "Grace Hopper", "Navy"};
        // With no last name, mode 0 gives the first name alone, while mode 1 still joins first and
        // last with a space, leaving a trailing blank.
        QTest::newRow("first name only") << "Cher"
                                         << ""
                                         << "" << QStringList{"Cher", "Cher ", "-"};
    }
    // NameListText returns no text when the mode's fields are empty: a firm has no name text, and
    // a person without a company has no company text.
    void nameListTextAndRows() {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, company);
        QFETCH(QStringList, texts);
        const CEntry entry = Person(first.toStdString(), last.toStdString(), company.toStdString());
        for (int mode = 0; mode < 3; ++mode) {
            const std::optional<std::string> text = NameListText(entry, mode);
            QCOMPARE(text ? QString::fromStdString(*text) : QString("-"), texts[mode]);
        }
        // Position() is the stored value plus one, so the rows hold positions 2, 1 and 5.
        // RowOfPosition finds position 1 at row 1, and finds no row for position 3, giving -1.
        const std::vector<CNameItem> items{{"b", 1}, {"a", 0}, {"c", 4}};
        QCOMPARE(RowOfPosition(items, 1), 1);
        QCOMPARE(items[2].Position(), 5);
        QCOMPARE(RowOfPosition(items, 3), -1);
    }
};

// Runs the slots without a GUI application. The moc include that follows is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestBookCommands)
#include "tst_bookcommands.moc"
