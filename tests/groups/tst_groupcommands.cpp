/*
 * Exercises adding, deleting and renaming groups, both through the groups functions and through
 * CBookCommands, which wraps them in outcomes with messages, refresh flags and a selection. Each
 * test starts from a fresh GroupBook, changes it, and checks up to three views: Snapshot of the
 * store in memory, the raw bytes of the data file, and a second book reopened from that file.
 * Read-only tests flip file permissions to force failed saves, then check that the store, the
 * current group and the bytes are unchanged. Add and delete write the file themselves, while
 * rename changes only memory until the next save.
 */
#include "GroupBookFixture.h"
#include "TestFiles.h"
#include "app/BookCommands.h"
#include "groups/GroupCommands.h"
#include "store/DataFileFormat.h"

#include <QRegularExpression>
#include <QTest>

using orvtest::GroupBook;
using orvtest::ReadBytes;
using orvtest::Snapshot;

namespace {

// The record of an entry with nothing in it, as the file holds it.
const std::string
    kEmptyRecord("\x05\x01\x04\x05\x05\x05\x05\x02\x0c\x03\x05\x11\x05\x16\x05\x06\x13");

// The text a failed save reports for a read-only file; the commands show it as their first
// message.
const QString kReadOnly =
    QStringLiteral("File is set to Read-only, can't write the file.\nSave Failed.");

// The bytes of a group's section, from its 0x07 up to the next group or the trailer.
std::string Section(const std::string& file, const std::string& name) {
    // Searching for the name between 0x07 and 0x18 keeps a name that only begins another, such as
    // Club in Club 2, from matching.
    const std::size_t start = file.find('\x07' + name + '\x18');
    // The search starts one past the section's own 0x07, so it stops at the next group's 0x07 or
    // at 0x0e.
    const std::size_t end = file.find_first_of(std::string("\x07\x0e", 2), start + 1);
    return file.substr(start, end - start);
}

// Reduces an outcome to its message texts in order, so the sequence of boxes a command would show
// compares as one list.
QStringList Texts(const CCommandOutcome& outcome) {
    QStringList texts;
    for (const platform::MessageBox& box : outcome.messages)
        texts << box.text;
    return texts;
}

// Removes the first occurrence of section. When it is absent an empty string comes back, which no
// real file equals.
std::string Without(std::string file, const std::string& section) {
    const std::size_t at = file.find(section);
    return at == std::string::npos ? std::string() : file.erase(at, section.size());
}

} // namespace

class TestGroupCommands : public QObject {
    Q_OBJECT

private slots:
    void addGroup_data() {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QByteArray>("name");
        // Each row pairs what the user typed with the name the group must get. Long and UTF-8
        // names pass unchanged.
        QTest::newRow("plain") << QByteArray("Neighbours") << QByteArray("Neighbours");
        QTest::newRow("begins like an older group") << QByteArray("Club 2") << QByteArray("Club 2");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // The eleven bytes put the letters A to E between delimiter bytes and a closing CR LF. All
        // of those bytes are dropped, leaving ABCDE.
        QTest::newRow("delimiters cannot break the file") << QByteArray("A\x07"
                                                                        "B\x18"
                                                                        "C\x0e"
                                                                        "D\x1a"
                                                                        "E\r\n",
                                                                        11)
                                                          << QByteArray("ABCDE");
        QTest::newRow("longer than the old 49 bytes")
            << QByteArray(300, 'x') << QByteArray(300, 'x');
        QTest::newRow("UTF-8") << QByteArray("Vo\xc3\xadsins") << QByteArray("Vo\xc3\xadsins");
    }
    void addGroup() {
        QFETCH(QByteArray, typed);
        QFETCH(QByteArray, name);
        GroupBook fixture;
        QStringList expected = Snapshot(fixture.Store());

        // The change carries a reload report besides done and save. It must be Ok for the store
        // below to reflect the file.
        const groups::CGroupChange added = groups::AddGroup(*fixture.book, typed.toStdString());

        QVERIFY(added.done);
        QCOMPARE(added.reload.outcome, CLoadReport::Outcome::Ok);
        CGroupStore& store = fixture.Store();
        // The new group is appended as group 5 and made current. It holds only the placeholder,
        // which CountText shows as " [empty]".
        QCOMPARE(store.GetGroupCount(), 6);
        QCOMPARE(store.CurrentGroup(), 5);
        QCOMPARE(store.GroupName(5), name.toStdString());
        QCOMPARE(store.Group(5).GetCount(), 1);
        QVERIFY(store.Group(5).EntryAt(1)->IsPlaceholder());
        QCOMPARE(CountText(store.Group(5)), std::string(" [empty]"));
        // The placeholder's first name is "{ EMPTY }", and its company and city are empty, so its
        // Snapshot line ends "{ EMPTY }// in " and the name.
        expected << QString::fromStdString(name.toStdString() + ": { EMPTY }// in " +
                                           name.toStdString());
        QCOMPARE(Snapshot(store), expected);

        // The file: the new group's header and one empty record, then the trailer.
        const std::string file = ReadBytes(fixture.Path());
        const std::size_t trailer = file.find(datafile::kTrailerMark);
        QVERIFY(trailer != std::string::npos);
        const std::string tail = '\x07' + name.toStdString() + '\x18' + kEmptyRecord;
        // The new section must sit right before the trailer mark: 0x07, the name, 0x18, then the
        // record of an empty entry.
        QCOMPARE(file.substr(trailer - tail.size(), tail.size()), tail);

        // Reopening checks that the trailer, with the password and the City label, survived the
        // rewrite along with every group.
        const auto reopened = fixture.Reopen();
        QVERIFY(reopened->LoadFileTrailer());
        QCOMPARE(reopened->password, std::string("Secret"));
        QCOMPARE(reopened->Labels().Get(CFieldLabels::City), std::string("Town:"));
        QCOMPARE(Snapshot(reopened->Store()), expected);
    }

    void addAndCancelStillSaves() {
        // Add saves before it asks for the name: what was only in memory is on disk
        // even when the user then cancels.
        GroupBook fixture;
        fixture.Store().SetGroupName(1, "Work");
        fixture.Store().SetCurrentGroup(2);
        CEntry entry;
        entry.SetFirstName("Hal");
        fixture.Store().AddEntry(entry);
        const QStringList expected = Snapshot(fixture.Store());

        CBookCommands commands(*fixture.book);
        // A name typed earlier is set so that BeginAddGroup can be seen to clear it.
        fixture.Store().GroupNameText = "typed before";
        const CCommandOutcome begun = commands.BeginAddGroup();
        QVERIFY(begun.done);
        QVERIFY(begun.messages.empty());
        // The name dialog opens empty.
        QCOMPARE(fixture.Store().GroupNameText, std::string());

        // No group is added yet. The reopened file must already hold the renamed group 1 and Hal,
        // which were only in memory before.
        QCOMPARE(fixture.Store().GetGroupCount(), 5);
        const auto reopened = fixture.Reopen();
        reopened->LoadFileTrailer();
        QCOMPARE(Snapshot(reopened->Store()), expected);
    }

    void addThroughTheCommands() {
        GroupBook fixture;
        fixture.Store().SetCurrentGroup(3);
        CBookCommands commands(*fixture.book);
        // Selected is set to 1 so that the reset to 0 after adding shows.
        commands.SetSelected(1);
        QVERIFY(commands.BeginAddGroup().done);
        // The name is set only after BeginAddGroup, as the name dialog would set it.
        fixture.Store().GroupNameText = "Club 2";
        const CCommandOutcome added = commands.AddGroup();
        QVERIFY(added.done);
        QVERIFY(added.messages.empty());
        QVERIFY(!added.fatal);
        // The file holds it already; the window shows every group anew.
        QVERIFY(!added.changed);
        QVERIFY(added.refresh & CCommandOutcome::GroupSelector);
        QVERIFY(added.refresh & CCommandOutcome::NameList);
        QVERIFY(added.refresh & CCommandOutcome::GroupCommands);
        QCOMPARE(added.select, 0);
        QCOMPARE(commands.Selected(), 0);
        // The new group, not the older one its name begins with, is current.
        QCOMPARE(fixture.Store().CurrentGroup(), 5);
        QCOMPARE(fixture.Store().GroupName(5), std::string("Club 2"));
        QCOMPARE(Snapshot(fixture.Reopen()->Store()), Snapshot(fixture.Store()));
    }

    void addWithReadOnlyFile() {
        GroupBook fixture;
        fixture.Store().SetCurrentGroup(3);
        const std::string before = ReadBytes(fixture.Path());
        const QStringList expected = Snapshot(fixture.Store());
        // From here every save fails. BeginAddGroup's first save already fails, so the command
        // stops with the read-only text and a failure line.
        orvtest::MakeReadOnly(fixture.Path());

        CBookCommands commands(*fixture.book);
        const CCommandOutcome begun = commands.BeginAddGroup();
        QVERIFY(!begun.done);
        QCOMPARE(Texts(begun), (QStringList{kReadOnly, "Add group failed"}));
        QCOMPARE(begun.messages.front().icon, platform::Icon::Stop);
        QCOMPARE(begun.messages.back().caption, QString("Orvanta"));

        // The file may also turn read-only between the first save and the second.
        fixture.Store().GroupNameText = "Late";
        const CCommandOutcome added = commands.AddGroup();
        QVERIFY(!added.done);
        QCOMPARE(Texts(added), (QStringList{kReadOnly, "Add group failed"}));
        // The same failure seen from the groups function: done is false and save holds the
        // read-only text.
        const groups::CGroupChange change = groups::AddGroup(*fixture.book, "Late");
        QVERIFY(!change.done);
        QCOMPARE(change.save.text, kReadOnly);

        // Neither attempt changed the store, the current group or any byte of the file.
        QCOMPARE(Snapshot(fixture.Store()), expected);
        QCOMPARE(fixture.Store().CurrentGroup(), 3);
        QCOMPARE(ReadBytes(fixture.Path()), before);

        // Nothing was lost: once writable, the same book saves every group.
        orvtest::MakeWritable(fixture.Path());
        QVERIFY(fixture.book->Save().ok);
        QCOMPARE(Snapshot(fixture.Reopen()->Store()), expected);
    }

    void deleteGroup_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("name");
        // Group 3 lies between two user groups, 2 is the first user group, and 4 is the last group
        // before the trailer.
        QTest::newRow("between two user groups") << 3 << "Club";
        QTest::newRow("first user group") << 2 << "Friends";
        QTest::newRow("last group") << 4 << "Family";
    }
    void deleteGroup() {
        QFETCH(int, group);
        QFETCH(QString, name);
        GroupBook fixture;
        fixture.Store().SetCurrentGroup(group);
        // Saving after SetCurrentGroup leaves the removed section as the only expected difference
        // in the file afterwards.
        QVERIFY(fixture.book->Save().ok);
        const std::string before = ReadBytes(fixture.Path());
        QStringList expected = Snapshot(fixture.Store());
        // Snapshot lists groups by index, so removing that index gives the expected list with the
        // later groups moved up.
        expected.removeAt(group);

        const groups::CGroupChange change = groups::DeleteGroup(*fixture.book, group);
        QVERIFY(change.done);
        QCOMPARE(change.reload.outcome, CLoadReport::Outcome::Ok);

        // The groups after it moved up with all their entries and names.
        QCOMPARE(fixture.Store().GetGroupCount(), 4);
        // A delete leaves group 0 current.
        QCOMPARE(fixture.Store().CurrentGroup(), 0);
        QCOMPARE(Snapshot(fixture.Store()), expected);
        // The file is the old one without that group's section, trailer included.
        const std::string section = Section(before, name.toStdString());
        // An empty section would make the byte comparison meaningless, hence this check.
        QVERIFY(!section.empty());
        QCOMPARE(ReadBytes(fixture.Path()), Without(before, section));
    }

    void deleteRefused_data() {
        QTest::addColumn<int>("group");
        // Groups 0 and 1 cannot be deleted, and 5 is past the last group.
        QTest::newRow("group 0") << 0;
        QTest::newRow("group 1") << 1;
        QTest::newRow("no such group") << 5;
    }
    void deleteRefused() {
        QFETCH(int, group);
        GroupBook fixture;
        const QStringList expected = Snapshot(fixture.Store());
        // Overwriting the file shows that a refused delete writes nothing and leaves the store as
        // it was.
        orvtest::WriteBytes(fixture.Path(), "changed on disk");

        const groups::CGroupChange change = groups::DeleteGroup(*fixture.book, group);
        QVERIFY(!change.done);
        QVERIFY(change.save.ok); // refused, not failed
        QCOMPARE(Snapshot(fixture.Store()), expected);
        QCOMPARE(ReadBytes(fixture.Path()), std::string("changed on disk"));
    }

    void deleteWithReadOnlyFile() {
        GroupBook fixture;
        fixture.Store().SetCurrentGroup(3);
        const std::string before = ReadBytes(fixture.Path());
        const QStringList expected = Snapshot(fixture.Store());
        orvtest::MakeReadOnly(fixture.Path());

        CBookCommands commands(*fixture.book);
        // DeleteGroup is called with Yes directly, skipping the question, so that it reaches the
        // save.
        const CCommandOutcome deleted = commands.DeleteGroup(platform::Answer::Yes);

        QVERIFY(!deleted.done);
        // Only the read-only text is shown, with no second failure line as adding has.
        QCOMPARE(Texts(deleted), QStringList{kReadOnly});
        QCOMPARE(deleted.messages.front().icon, platform::Icon::Stop);
        QCOMPARE(Snapshot(fixture.Store()), expected);
        QCOMPARE(fixture.Store().CurrentGroup(), 3);
        QCOMPARE(ReadBytes(fixture.Path()), before);
        orvtest::MakeWritable(fixture.Path());
    }

    void deleteThroughTheCommands_data() {
        QTest::addColumn<int>("current");
        // answer is held as an int, which QTest stores without Answer being declared as a
        // metatype, and is converted back below.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("yes") << 3 << int(platform::Answer::Yes) << true << true;
        QTest::newRow("no") << 3 << int(platform::Answer::No) << true << false;
        QTest::newRow("closed") << 3 << int(platform::Answer::Cancel) << true << false;
        // Fixed group 1 gets no question, so nothing is deleted even with Yes.
        QTest::newRow("fixed group") << 1 << int(platform::Answer::Yes) << false << false;
    }
    void deleteThroughTheCommands() {
        QFETCH(int, current);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, deleted);
        GroupBook fixture;
        fixture.Store().SetCurrentGroup(current);
        const std::string before = ReadBytes(fixture.Path());
        QStringList expected = Snapshot(fixture.Store());
        if (deleted)
            expected.removeAt(current);
        CBookCommands commands(*fixture.book);

        // BeginDeleteGroup only asks. Its done tells whether the question was put, and DeleteGroup
        // with the answer does the work.
        const CCommandOutcome question = commands.BeginDeleteGroup();
        QCOMPARE(question.done, asked);
        if (asked) {
            QCOMPARE(question.messages.size(), std::size_t(1));
            const platform::MessageBox& box = question.messages.front();
            QCOMPARE(box.text, QString("Do you really want to delete the group \"%1\"? All "
                                       "the entries in this group will be lost.")
                                   .arg(commands.CurrentGroupName()));
            QCOMPARE(box.caption, QString("Confirmation"));
            QCOMPARE(box.icon, platform::Icon::Question);
            QCOMPARE(box.buttons, platform::Buttons::YesNo);
            const CCommandOutcome outcome = commands.DeleteGroup(platform::Answer(answer));
            QCOMPARE(outcome.done, deleted);
            QVERIFY(outcome.messages.empty());
        } else {
            QVERIFY(question.messages.empty());
        }

        QCOMPARE(Snapshot(fixture.Store()), expected);
        // No, Cancel and a fixed group keep the current group; a delete moves it to 0.
        QCOMPARE(fixture.Store().CurrentGroup(), deleted ? 0 : current);
        if (!deleted)
            QCOMPARE(ReadBytes(fixture.Path()), before);
    }

    void renameThroughTheCommands_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("shown");
        QTest::newRow("user group") << 2 << "Friends";
        // Fixed group 1 can be renamed too. Its dialog opens with the name Business.
        QTest::newRow("fixed group") << 1 << "Business";
    }
    void renameThroughTheCommands() {
        QFETCH(int, current);
        QFETCH(QString, shown);
        GroupBook fixture;
        fixture.Store().SetCurrentGroup(current);
        const std::string before = ReadBytes(fixture.Path());
        CBookCommands commands(*fixture.book);
        QVERIFY(commands.BeginRenameGroup().done);
        // The name dialog opens with the current name.
        QCOMPARE(QString::fromStdString(fixture.Store().GroupNameText), shown);
        // Spaces around the name are kept, as the store and every entry show below.
        fixture.Store().GroupNameText = "  Pals  ";
        const CCommandOutcome renamed = commands.RenameGroup();
        QVERIFY(renamed.changed); // saved as you go
        QVERIFY(renamed.refresh & CCommandOutcome::GroupSelector);
        QVERIFY(renamed.refresh & CCommandOutcome::Card);
        QCOMPARE(fixture.Store().GroupName(current), std::string("  Pals  "));
        // Only user groups are checked for the name in their entries.
        if (current >= 2) {
            for (const CEntry& entry : fixture.Store().Group(current))
                QCOMPARE(entry.GetGroupName(), std::string("  Pals  "));
        }
        QCOMPARE(ReadBytes(fixture.Path()), before); // the next save writes it
    }

    void renameFixedGroup_data() {
        QTest::addColumn<int>("group");
        QTest::newRow("group 0") << 0;
        QTest::newRow("group 1") << 1;
    }
    void renameFixedGroup() {
        QFETCH(int, group);
        GroupBook fixture;
        QStringList expected = Snapshot(fixture.Store());
        // The expression replaces everything before the first colon, the group name, and keeps the
        // entry list.
        expected[group].replace(QRegularExpression("^[^:]*"), "Work");

        groups::RenameGroup(*fixture.book, group, "Work");
        QCOMPARE(fixture.Store().GroupName(group), std::string("Work"));
        QCOMPARE(Snapshot(fixture.Store()), expected);
        // Rename writes nothing itself, so an explicit save puts the name in the file before
        // reopening.
        QVERIFY(fixture.book->Save().ok);

        const auto reopened = fixture.Reopen();
        QVERIFY(reopened->LoadFileTrailer());
        QCOMPARE(Snapshot(reopened->Store()), expected);
    }

    void renameUserGroupThenMoveEntries_data() {
        QTest::addColumn<int>("moved");
        // The cases move none, the last one, or all three of Family's entries into Club after the
        // rename.
        QTest::newRow("nothing moved") << 0;
        QTest::newRow("last entry moved") << 1;
        QTest::newRow("every entry moved") << 3;
    }
    void renameUserGroupThenMoveEntries() {
        // The file takes a user group's name from its last entry, or from the group
        // when it is empty: the new name must be in both.
        QFETCH(int, moved);
        GroupBook fixture;
        CGroupStore& store = fixture.Store();
        groups::RenameGroup(*fixture.book, 4, "Kin");
        QCOMPARE(store.GroupName(4), std::string("Kin"));
        for (const CEntry& entry : store.Group(4))
            QCOMPARE(entry.GetGroupName(), std::string("Kin"));

        for (int i = 0; i < moved; ++i) {
            CGroupList& kin = store.Group(4);
            CEntry entry;
            bool ok = false;
            // Reading and removing at GetCount takes the last entry, the one the file takes the
            // name from. InsertEntry at 1 puts it at the front of Club.
            kin.GetEntry(kin.GetCount(), entry, ok);
            QVERIFY(ok);
            kin.RemoveEntry(kin.GetCount(), ok);
            entry.SetGroupName(store.GroupName(3));
            store.Group(3).InsertEntry(1, entry, ok);
        }
        QVERIFY(fixture.book->Save().ok);

        const auto reopened = fixture.Reopen();
        const CGroupStore& again = reopened->Store();
        QCOMPARE(again.GetGroupCount(), 5);
        QCOMPARE(again.GroupName(4), std::string("Kin"));
        QCOMPARE(again.Group(3).GetCount(), 1 + moved);
        // When every entry has moved, the reopened Kin still holds one entry rather than none.
        // Otherwise 3 - moved remain, for example 2 after one move.
        QCOMPARE(again.Group(4).GetCount(), moved == 3 ? 1 : 3 - moved);
        for (const CEntry& entry : again.Group(4))
            QCOMPARE(entry.GetGroupName(), std::string("Kin"));
    }

    void renameWithDelimiterBytes() {
        GroupBook fixture;
        // Nine bytes mix the letters of Pals with five delimiter and line-feed bytes. All five are
        // dropped, leaving Pals.
        const std::string typed("Pa\x07l\x18s\x0e\x1a\n", 9);
        groups::RenameGroup(*fixture.book, 2, typed);
        // Fixed group 1 gets the same text, and the reopened book must read its name back as Pals.
        groups::RenameGroup(*fixture.book, 1, typed);
        QCOMPARE(fixture.Store().GroupName(2), std::string("Pals"));
        // GroupNameText follows the cleaned name as well.
        QCOMPARE(fixture.Store().GroupNameText, std::string("Pals"));
        const QStringList expected = Snapshot(fixture.Store());
        QVERIFY(fixture.book->Save().ok);

        const auto reopened = fixture.Reopen();
        QVERIFY(reopened->LoadFileTrailer());
        QCOMPARE(reopened->Store().GroupName(1), std::string("Pals"));
        QCOMPARE(Snapshot(reopened->Store()), expected);
    }
};

// No widgets are needed, so the run uses a core application.
QTEST_GUILESS_MAIN(TestGroupCommands)
#include "tst_groupcommands.moc"
