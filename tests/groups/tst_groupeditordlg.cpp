/*
 * GUI tests for CGroupEditorDlg, driven through its own controls with QTest mouse and key events.
 * A FakePrompter records each message text, caption and button set so the tests can check messages
 * without showing a box. The Editor fixture builds a three-group store, opens the dialog on it and
 * provides helpers that look up controls by id, choose a group on a side and click a line by its
 * text. Tests check three things: the lines and counters on each side, the recorded messages, and
 * the store itself. Transfers are written straight into the store the dialog was given, and
 * closing the dialog does not take them back.
 */
#include "FakePrompter.h"
#include "StoreBuilders.h"
#include "groups/GroupEditorDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using orvtest::FakePrompter;

using orvtest::Append;
using orvtest::Person;

namespace {

// Personal: Ada Lovelace and Bob Stone (no company) and Acme (only a company);
// Business: the placeholder; Friends: Dan Ng at Ng Ltd.
struct Editor {
    // Members are destroyed in reverse order, so the dialog goes first while the prompter and
    // store it was built on still exist.
    FakePrompter prompter;
    CGroupStore store;
    std::unique_ptr<CGroupEditorDlg> dialog;

    Editor() {
        store.Reset(3);
        store.SetGroupName(2, "Friends");
        Append(store.Group(0), Person("Ada", "Lovelace", "Analytical"));
        Append(store.Group(0), Person("Bob", "Stone"));
        Append(store.Group(0), Person("", "", "Acme"));
        Append(store.Group(1), Person(std::string(CEntry::kPlaceholderName), ""));
        Append(store.Group(2), Person("Dan", "Ng", "Ng Ltd"));
        // The dialog opens with group 0 on the left and group 1 on the right, so the left shows
        // Personal and the right shows Business with its placeholder.
        dialog = std::make_unique<CGroupEditorDlg>(store, prompter);
        dialog->show();
    }

    // Control returns the widget for a dialog id. Each helper casts it to the widget type that id
    // is expected to have.
    QComboBox& Groups(CGroupEditorDlg::Side side) const {
        return *static_cast<QComboBox*>(dialog->Control(side == CGroupEditorDlg::Left
                                                            ? CGroupEditorDlg::kIdLeftGroup
                                                            : CGroupEditorDlg::kIdRightGroup));
    }
    QString Counter(CGroupEditorDlg::Side side) const {
        return static_cast<QLabel*>(dialog->Control(side == CGroupEditorDlg::Left
                                                        ? CGroupEditorDlg::kIdLeftCount
                                                        : CGroupEditorDlg::kIdRightCount))
            ->text();
    }
    QListView& List(CGroupEditorDlg::Side side) const {
        return *static_cast<QListView*>(dialog->Control(side == CGroupEditorDlg::Left
                                                            ? CGroupEditorDlg::kIdLeftList
                                                            : CGroupEditorDlg::kIdRightList));
    }
    void Click(int id) const {
        QTest::mouseClick(static_cast<QAbstractButton*>(dialog->Control(id)), Qt::LeftButton);
    }
    // Chooses a group the way the user does: the list changes, then reports it.
    void Choose(CGroupEditorDlg::Side side, int index) const {
        // Setting the index alone does not emit activated, since Qt emits that signal only for a
        // user's choice. The helper emits it by hand so the dialog reacts as it would to a real
        // pick.
        Groups(side).setCurrentIndex(index);
        emit Groups(side).activated(index);
    }
    // Clicks the line with the given text.
    void Pick(CGroupEditorDlg::Side side, const QString& text) const {
        // The row is found in the texts the dialog reports, then clicked at the center of its
        // rectangle on screen. This relies on Lines listing rows in view order. The final check
        // confirms the click really selected that row.
        const int row = int(dialog->Lines(side).indexOf(text));
        QVERIFY2(row >= 0, qPrintable(text));
        QListView& list = List(side);
        const QRect rect = list.visualRect(list.model()->index(row, 0));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
        QVERIFY(list.selectionModel()->isRowSelected(row, {}));
    }
};

// Short names for the two sides, used throughout the tests.
constexpr auto L = CGroupEditorDlg::Left;
constexpr auto R = CGroupEditorDlg::Right;

} // namespace

class TestGroupEditorDlg : public QObject {
    Q_OBJECT

private slots:
    void opensWithFirstTwoGroups() {
        Editor editor;
        QCOMPARE(editor.dialog->windowTitle(), QString("Group Editor"));
        for (const auto side : {L, R}) {
            QCOMPARE(editor.Groups(side).count(), 3);
            QCOMPARE(editor.Groups(side).itemText(0), QString("Personal"));
            QCOMPARE(editor.Groups(side).itemText(1), QString("Business"));
            QCOMPARE(editor.Groups(side).itemText(2), QString("Friends"));
        }
        QCOMPARE(editor.Groups(L).currentIndex(), 0);
        QCOMPARE(editor.Groups(R).currentIndex(), 1);
        // The dialog opens sorted by first name, with that radio button checked.
        QCOMPARE(editor.dialog->SortMethod(), 0);
        QVERIFY(
            static_cast<QAbstractButton*>(editor.dialog->Control(CGroupEditorDlg::kIdByFirstName))
                ->isChecked());
        // Counters count entries, not lines. The left shows two lines but counts 3, since Acme has
        // no first name. The right counts the Business placeholder as 1.
        QCOMPARE(editor.dialog->Lines(L), (QStringList{"Ada Lovelace", "Bob Stone"}));
        QCOMPARE(editor.dialog->Lines(R), QStringList{"{ EMPTY }"});
        QCOMPARE(editor.Counter(L), QString("3"));
        QCOMPARE(editor.Counter(R), QString("1"));
        for (const int id :
             {CGroupEditorDlg::kIdMoveRight, CGroupEditorDlg::kIdMoveLeft,
              CGroupEditorDlg::kIdCopyRight, CGroupEditorDlg::kIdCopyLeft, CGroupEditorDlg::kIdOk})
            QVERIFY(editor.dialog->Control(id) != nullptr);
    }

    // A group or entry name of 1,500 characters keeps the buttons and OK on the screen;
    // the lines are elided and the full name is the tool tip.
    void longNamesKeepTheDialogOnTheScreen() {
        // A 1,500-character name is used both as group 2's name and as Ada's last name, so the
        // combo box and a list line each carry one.
        const std::string longName(1500, 'W');
        FakePrompter prompter;
        CGroupStore store;
        store.Reset(3);
        store.SetGroupName(2, longName);
        Append(store.Group(0), Person("Ada", longName));
        Append(store.Group(2), Person("Dan", "Ng"));
        CGroupEditorDlg dialog(store, prompter);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto& right = *static_cast<QComboBox*>(dialog.Control(CGroupEditorDlg::kIdRightGroup));
        right.setCurrentIndex(2);
        // The long group is chosen on the right so the combo box has to show it. adjustSize then
        // lets the dialog take its preferred size before the widths are checked.
        emit right.activated(2);
        dialog.adjustSize();

        const int screenWidth = dialog.screen()->availableGeometry().width();
        QVERIFY2(dialog.width() <= screenWidth, qPrintable(QString::number(dialog.width())));
        QVERIFY(dialog.sizeHint().width() <= screenWidth);
        QVERIFY(dialog.minimumSizeHint().width() <= screenWidth);
        const QString fullName = QString(1500, QChar('W'));
        QCOMPARE(right.toolTip(), fullName);
        QCOMPARE(right.itemData(2, Qt::ToolTipRole).toString(), fullName);
        QCOMPARE(right.itemData(0, Qt::ToolTipRole).toString(), QString("Personal"));

        auto& left = *static_cast<QListView*>(dialog.Control(CGroupEditorDlg::kIdLeftList));
        const QModelIndex line = left.model()->index(0, 0);
        QCOMPARE(line.data(Qt::ToolTipRole).toString(), "Ada " + fullName);
        // The line fits inside the viewport and the horizontal scroll range is 0, so the text is
        // elided rather than scrolled. The full name is only reachable through the tool tip.
        QVERIFY(left.visualRect(line).width() <= left.viewport()->width());
        QCOMPARE(left.horizontalScrollBar()->maximum(), 0);
        QVERIFY(left.width() < screenWidth / 2);
    }

    void sameGroupOnBothSidesIsRefused_data() {
        QTest::addColumn<int>("side");
        QTest::newRow("left") << int(L);
        QTest::newRow("right") << int(R);
    }
    void sameGroupOnBothSidesIsRefused() {
        QFETCH(int, side);
        const auto chosen = CGroupEditorDlg::Side(side);
        const auto other = chosen == L ? R : L;
        Editor editor;
        const int previous = editor.dialog->Group(chosen);
        const QStringList before = editor.dialog->Lines(chosen);
        // Asking for the group already shown on the other side brings up one message. The combo
        // box and the side's lines stay on the previous group.
        editor.Choose(chosen, editor.dialog->Group(other));
        QCOMPARE(editor.prompter.Texts(),
                 QStringList{"You can't swap entries between the same groups"});
        QCOMPARE(editor.prompter.messages.back().caption, QString("Group Editor"));
        QCOMPARE(editor.Groups(chosen).currentIndex(), previous);
        QCOMPARE(editor.dialog->Group(chosen), previous);
        QCOMPARE(editor.dialog->Lines(chosen), before);
        // Another group is taken without a word.
        editor.Choose(chosen, 2);
        QCOMPARE(editor.dialog->Group(chosen), 2);
        QCOMPARE(editor.dialog->Lines(chosen), QStringList{"Dan Ng"});
        QCOMPARE(editor.Counter(chosen), QString("1"));
        QCOMPARE(editor.prompter.Texts(),
                 QStringList{"You can't swap entries between the same groups"});
    }

    void sortMethodsAndCompanyOrderCounters_data() {
        QTest::addColumn<int>("radio");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("right");
        QTest::newRow("last name")
            << CGroupEditorDlg::kIdByLastName << QStringList{"Lovelace, Ada", "Stone, Bob"}
            << QStringList{"Ng, Dan"};
        // Entries without a company are not listed, but still counted.
        QTest::newRow("company") << CGroupEditorDlg::kIdByCompanyName
                                 << QStringList{"Acme", "Analytical"} << QStringList{"Ng Ltd"};
        QTest::newRow("first name")
            << CGroupEditorDlg::kIdByFirstName << QStringList{"Ada Lovelace", "Bob Stone"}
            << QStringList{"Dan Ng"};
    }
    void sortMethodsAndCompanyOrderCounters() {
        QFETCH(int, radio);
        Editor editor;
        // Friends is put on the right first so both sides have real entries. In the first-name
        // row, the click lands on the radio that was already checked at opening.
        editor.Choose(R, 2);
        editor.Click(radio);
        QTEST(editor.dialog->Lines(L), "left");
        QTEST(editor.dialog->Lines(R), "right");
        QCOMPARE(editor.Counter(L), QString("3"));
        QCOMPARE(editor.Counter(R), QString("1"));
    }

    void movingThePlaceholderIsRefusedUnderEveryMethod_data() {
        QTest::addColumn<int>("radio");
        QTest::addColumn<int>("button");
        QTest::newRow("first name, move")
            << CGroupEditorDlg::kIdByFirstName << CGroupEditorDlg::kIdMoveLeft;
        QTest::newRow("last name, copy")
            << CGroupEditorDlg::kIdByLastName << CGroupEditorDlg::kIdCopyLeft;
        QTest::newRow("company, move")
            << CGroupEditorDlg::kIdByCompanyName << CGroupEditorDlg::kIdMoveLeft;
        QTest::newRow("company, copy")
            << CGroupEditorDlg::kIdByCompanyName << CGroupEditorDlg::kIdCopyLeft;
    }
    void movingThePlaceholderIsRefusedUnderEveryMethod() {
        QFETCH(int, radio);
        QFETCH(int, button);
        Editor editor;
        editor.Click(radio);
        // Pick's own check shows that the "{ EMPTY }" line is present and selectable under all
        // three sort methods, company included.
        editor.Pick(R, "{ EMPTY }");
        editor.Click(button);
        // Both move and copy are refused with an "Oops..." box that has only OK, and both groups
        // keep their counts.
        QCOMPARE(editor.prompter.Texts(), QStringList{"Can't swap { EMPTY }"});
        QCOMPARE(editor.prompter.messages.back().caption, QString("Oops..."));
        QCOMPARE(editor.prompter.messages.back().buttons, platform::Buttons::Ok);
        QCOMPARE(editor.store.Group(0).GetCount(), 3);
        QCOMPARE(editor.store.Group(1).GetCount(), 1);
        QVERIFY(editor.store.Group(1).EntryAt(1)->IsPlaceholder());
    }

    void moveIntoThePlaceholderGroup() {
        Editor editor;
        editor.Pick(L, "Bob Stone");
        editor.Click(CGroupEditorDlg::kIdMoveRight);
        // The placeholder is replaced, so Business counts 1 and the entry carries "Business".
        // After the transfer both selections are cleared and no message is shown.
        QCOMPARE(editor.dialog->Lines(L), QStringList{"Ada Lovelace"});
        QCOMPARE(editor.dialog->Lines(R), QStringList{"Bob Stone"});
        QCOMPARE(editor.Counter(L), QString("2"));
        QCOMPARE(editor.Counter(R), QString("1"));
        QCOMPARE(editor.store.Group(1).GetCount(), 1);
        QCOMPARE(editor.store.Group(1).EntryAt(1)->GetGroupName(), std::string("Business"));
        QVERIFY(!editor.List(L).selectionModel()->hasSelection());
        QVERIFY(!editor.List(R).selectionModel()->hasSelection());
        QVERIFY(editor.prompter.messages.empty());
    }

    void copyThenMoveIntoAUserGroup() {
        Editor editor;
        editor.Choose(R, 2);
        editor.Pick(L, "Ada Lovelace");
        editor.Click(CGroupEditorDlg::kIdCopyRight);
        QCOMPARE(editor.dialog->Lines(L), (QStringList{"Ada Lovelace", "Bob Stone"}));
        QCOMPARE(editor.dialog->Lines(R), (QStringList{"Ada Lovelace", "Dan Ng"}));
        // The copy cleared the selection, so Ada has to be picked again before the move.
        editor.Pick(L, "Ada Lovelace");
        editor.Click(CGroupEditorDlg::kIdMoveRight);
        QCOMPARE(editor.dialog->Lines(L), QStringList{"Bob Stone"});
        // Each transferred Ada goes in front, so Friends holds two equal Ada entries ahead of Dan.
        // Dan is now at position 3.
        QCOMPARE(editor.dialog->Lines(R), (QStringList{"Ada Lovelace", "Ada Lovelace", "Dan Ng"}));
        QCOMPARE(editor.Counter(L), QString("2"));
        QCOMPARE(editor.Counter(R), QString("3"));
        const CGroupList& friends = editor.store.Group(2);
        QCOMPARE(*friends.EntryAt(1), *friends.EntryAt(2));
        QCOMPARE(friends.EntryAt(1)->GetGroupName(), std::string("Friends"));
        QCOMPARE(friends.EntryAt(3)->GetFirstName(), std::string("Dan"));
    }

    void moveBackLeavesAnEmptyGroup() {
        Editor editor;
        editor.Choose(L, 2);
        editor.Choose(R, 0);
        editor.Pick(L, "Dan Ng");
        editor.Click(CGroupEditorDlg::kIdMoveRight);
        // Friends drops to a counter of 0 but still shows "{ EMPTY }". Business, by contrast,
        // counts its placeholder as 1. Personal grows to 4.
        QCOMPARE(editor.dialog->Lines(L), QStringList{"{ EMPTY }"});
        QCOMPARE(editor.Counter(L), QString("0"));
        QCOMPARE(editor.Counter(R), QString("4"));
        QCOMPARE(editor.store.Group(0).EntryAt(1)->GetGroupName(), std::string("Personal"));
        // Right to left: Bob goes into Friends, which has no entries at all.
        editor.Pick(R, "Bob Stone");
        editor.Click(CGroupEditorDlg::kIdMoveLeft);
        QCOMPARE(editor.dialog->Lines(L), QStringList{"Bob Stone"});
        QCOMPARE(editor.Counter(L), QString("1"));
        QCOMPARE(editor.store.Group(2).EntryAt(1)->GetGroupName(), std::string("Friends"));
    }

    void nothingSelectedDoesNothing() {
        Editor editor;
        // With no line selected on either side, all four transfer buttons do nothing and raise no
        // message.
        for (const int id : {CGroupEditorDlg::kIdMoveRight, CGroupEditorDlg::kIdMoveLeft,
                             CGroupEditorDlg::kIdCopyRight, CGroupEditorDlg::kIdCopyLeft})
            editor.Click(id);
        QVERIFY(editor.prompter.messages.empty());
        QCOMPARE(editor.store.Group(0).GetCount(), 3);
        QCOMPARE(editor.store.Group(1).GetCount(), 1);
    }

    void closesWithTheChangesAlreadyMade_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("OK") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close box") << 2;
    }
    void closesWithTheChangesAlreadyMade() {
        QFETCH(int, how);
        FakePrompter prompter;
        CGroupStore store;
        Append(store.Group(0), Person("Eve", "Adams"));
        CGroupEditorDlg dialog(store, prompter);
        // exec() blocks in the dialog's own event loop, so the steps run from a zero-delay timer
        // once that loop is running. The open dialog is found as the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* open = qobject_cast<CGroupEditorDlg*>(QApplication::activeModalWidget());
            QVERIFY(open == &dialog);
            auto* list = static_cast<QListView*>(open->Control(CGroupEditorDlg::kIdLeftList));
            // Row 0 is selected by setting the current index rather than clicking, then Eve is
            // moved right into group 1.
            list->setCurrentIndex(list->model()->index(0, 0));
            QTest::mouseClick(
                static_cast<QAbstractButton*>(open->Control(CGroupEditorDlg::kIdMoveRight)),
                Qt::LeftButton);
            if (how == 0)
                QTest::mouseClick(
                    static_cast<QAbstractButton*>(open->Control(CGroupEditorDlg::kIdOk)),
                    Qt::LeftButton);
            else if (how == 1)
                QTest::keyClick(open, Qt::Key_Escape);
            else
                open->close();
        });
        dialog.exec();
        QVERIFY(!dialog.isVisible());
        // Whether the dialog is closed with OK, Escape or the close box, the move stays in the
        // store after exec returns.
        QCOMPARE(store.Group(0).GetCount(), 0);
        QCOMPARE(store.Group(1).GetCount(), 1);
        QCOMPARE(store.Group(1).EntryAt(1)->GetFirstName(), std::string("Eve"));
    }
};

// The dialog tests need a full application object, since they create and show widgets.
QTEST_MAIN(TestGroupEditorDlg)
#include "tst_groupeditordlg.moc"
