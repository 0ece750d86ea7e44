/*
 * Checks that each printing command prints through a fake print device, whether it is reached from
 * the menu bar, the Print button's pop-up menu, the name list's context menu or the card display's
 * context menu. A Session loads usergroups.dat and starts the main window. Choose drives the given
 * menu, and MenuChoice, armed on a zero-delay timer before a pop-up opens, runs inside that
 * pop-up's own event loop to trigger the command by object name and close the menu. The tests then
 * check the printer's job and printed lines, the list's sort order, its Sort menu marks and the
 * saved preference, and the prompter's messages when nothing is selected or the printer refuses.
 */
#include "FakePrintDevice.h"
#include "MainWindowSession.h"
#include "app/MainDlg.h"
#include "app/NameListBox.h"
#include "controls/CommandIds.h"
#include "controls/MenuBuilder.h"
#include "display/ButtonDialog.h"
#include "settings/Preferences.h"
#include "store/GroupStore.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using orvtest::Session;

namespace {

// The four places a print command can be chosen from.
enum class Menu { Bar, PrintButton, NameList, Card };

// Runs inside the next pop-up menu's own loop: chooses the command in it (or in one of
// its submenus), then closes it. Records which menu it was.
struct MenuChoice {
    QString opened;
    bool found = false;

    void Arm(int id) {
        // Arm must be called before the menu opens. Opening a pop-up blocks the caller in the
        // menu's own loop, and this zero-delay timer fires inside that loop; armed afterwards, it
        // would only run once the menu had closed.
        QTimer::singleShot(0, [this, id] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // With no pop-up open, opened stays empty and found stays false, so the caller's
            // checks fail.
            if (popup == nullptr)
                return;
            opened = popup->objectName();
            // findChild searches recursively, so actions in submenus are found too. Command
            // actions are named "cmd" followed by their id.
            QAction* action = popup->findChild<QAction*>(QStringLiteral("cmd%1").arg(id));
            // A disabled action counts as not found, so the test fails rather than triggering
            // nothing.
            found = action != nullptr && action->isEnabled();
            if (found)
                action->trigger();
            // Closing ends the pop-up's loop, so the call that opened the menu returns.
            popup->close();
        });
    }
};

// Chooses the command from the menu that offers it, as the user would.
void Choose(Session& session, Menu menu, int id, MenuChoice& choice) {
    CMainDlg& window = *session.window;
    switch (menu) {
    // Menu bar actions are triggered directly with no pop-up, so found is set by hand once the
    // action proves present and enabled.
    case Menu::Bar:
        QVERIFY(window.MenuAction(id) != nullptr);
        QVERIFY(window.MenuAction(id)->isEnabled());
        window.MenuAction(id)->trigger();
        choice.found = true;
        return;
    case Menu::PrintButton:
        choice.Arm(id);
        // The click returns only after the armed timer has chosen the command and closed the menu,
        // so opened is already set for the comparison below.
        QTest::mouseClick(static_cast<QAbstractButton*>(window.Control(cmd::ButtonPrint)),
                          Qt::LeftButton);
        QCOMPARE(choice.opened, QStringLiteral("menu%1").arg(cmd::MenuPrintButton));
        return;
    case Menu::NameList: {
        choice.Arm(id);
        CNameListBox& list = session.List();
        // Sent synchronously, so the list's context menu runs, and is closed by MenuChoice, before
        // sendEvent returns.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                list.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(list.viewport(), &event);
        QCOMPARE(choice.opened, QStringLiteral("menu%1").arg(cmd::MenuNameList));
        return;
    }
    case Menu::Card:
        choice.Arm(id);
        window.Display().OpenContextMenu(QPoint(5, 5));
        // The card's menu is compared with the display's own context menu name rather than a fixed
        // id.
        QCOMPARE(choice.opened, window.Display().ContextMenu()->objectName());
        return;
    }
}

} // namespace

// Needed so Menu can be a QTest data column.
Q_DECLARE_METATYPE(Menu)

class TestPrintCommands : public QObject {
    Q_OBJECT

private slots:
    // usergroups.dat's first group: Alan Turing and Grace Hopper, shown by first name.
    void everyMenuPrints_data() {
        QTest::addColumn<Menu>("menu");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("order"); // -1: the selected entry
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("list");
        const QStringList selected{"Name: Grace Hopper"};
        const QStringList byFirst{"Name: Alan Turing", "Name: Grace Hopper"};
        const QStringList byLast{"Name: Grace Hopper", "Name: Alan Turing"};
        const QStringList firstList{"Alan Turing", "Grace Hopper"};
        const QStringList lastList{"Hopper, Grace", "Turing, Alan"};
        QTest::newRow("file, selected")
            << Menu::Bar << cmd::FilePrintSelected << -1 << selected << firstList;
        QTest::newRow("file, all by first") << Menu::Bar << cmd::FilePrintAllByFirst
                                            << int(SortByFirstName) << byFirst << firstList;
        QTest::newRow("file, all by last")
            << Menu::Bar << cmd::FilePrintAllByLast << int(SortByLastName) << byLast << lastList;
        QTest::newRow("file, all by company")
            << Menu::Bar << cmd::FilePrintAllByCompany << int(SortByCompany) << selected
            << QStringList{"Navy"};
        QTest::newRow("button, selected")
            << Menu::PrintButton << cmd::PrintMenuSelected << -1 << selected << firstList;
        QTest::newRow("button, all by first") << Menu::PrintButton << cmd::PrintMenuAllByFirst
                                              << int(SortByFirstName) << byFirst << firstList;
        QTest::newRow("button, all by last") << Menu::PrintButton << cmd::PrintMenuAllByLast
                                             << int(SortByLastName) << byLast << lastList;
        QTest::newRow("button, all by company")
            << Menu::PrintButton << cmd::PrintMenuAllByCompany << int(SortByCompany) << selected
            << QStringList{"Navy"};
        QTest::newRow("name list")
            << Menu::NameList << cmd::ListPrint << -1 << selected << firstList;
        QTest::newRow("card") << Menu::Card << cmd::DisplayPrint << -1 << selected << firstList;
    }
    void everyMenuPrints() {
        QFETCH(Menu, menu);
        QFETCH(int, id);
        QFETCH(int, order);
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        // Row 1 is Grace Hopper in first-name order; the window is then told the selection changed
        // so its display shows that entry.
        session.List().SelectRow(1); // "Grace Hopper"
        window.OnSelectionChanged();

        MenuChoice choice;
        Choose(session, menu, id, choice);
        QVERIFY(choice.found);
        QVERIFY(session.prompter.messages.empty());
        QCOMPARE(session.printer.asked, 1);
        QCOMPARE(session.printer.jobs.size(), std::size_t(1));
        const auto& job = session.printer.jobs[0];
        QCOMPARE(job.title, QStringLiteral("Orvanta"));
        QVERIFY(job.ended);
        QCOMPARE(job.pages.size(), std::size_t(1));
        const QStringList printed = session.printer.Texts(0, 0);
        QFETCH(QStringList, names);
        QCOMPARE(printed.filter(QRegularExpression("^Name: ")), names);
        // Each printed entry takes 11 lines, e.g. two names give 22.
        QCOMPARE(printed.size(), 11 * names.size());
        if (order < 0) {
            // "Note: " is the last line of the printed entry.
            QCOMPARE(printed.last(), QStringLiteral("Note: "));
        } else {
            // The list shows the order printed, its Sort menu says so, and it is kept.
            QCOMPARE(window.Book().Store().GetSortMode(), order);
            // Indexed by sort mode value, so the array's order must follow the numbering of the
            // modes; only the mark at index order may be checked.
            const int marks[] = {cmd::SortByLastName, cmd::SortByFirstName, cmd::SortByCompanyName};
            for (int mode = 0; mode < 3; ++mode)
                QCOMPARE(window.MenuAction(marks[mode])->isChecked(), mode == order);
            // The printed order is also stored in the preferences.
            QCOMPARE(LoadPreferences().sortMode, order);
        }
        QTEST(session.Names(), "list");
        // The entry shown before stays chosen.
        QVERIFY(window.Display().isVisible());
        QCOMPARE(window.Display().ShownEntry().GetFirstName(), std::string("Grace"));
    }

    void printSelectedWithoutSelection() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        QVERIFY(window.Control(cmd::ButtonPrint)->isEnabled());
        // The Print button is enabled even with no selection; the command itself must refuse,
        // without asking the printer.
        window.OnCommand(cmd::FilePrintSelected);
        QCOMPARE(session.prompter.messages.size(), std::size_t(1));
        const platform::MessageBox& box = session.prompter.messages[0];
        QCOMPARE(box.text, QStringLiteral("Please select an entry first."));
        QCOMPARE(box.caption, QStringLiteral("Print"));
        QCOMPARE(box.icon, platform::Icon::Information);
        QCOMPARE(session.printer.asked, 0);
    }

    // A refused job is told; the order chosen is still the list's.
    void printAllRefusedByThePrinter() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        // The fake printer refuses the job, so the window must report a printing error.
        session.printer.refuse = true;
        window.OnCommand(cmd::PrintMenuAllByLast);
        QCOMPARE(session.prompter.Texts(), QStringList{"Printing error!"});
        // Even with the job refused, the list stays in the last-name order that was chosen.
        QCOMPARE(session.Names(), (QStringList{"Hopper, Grace", "Turing, Alan"}));
    }
};

QTEST_MAIN(TestPrintCommands)
#include "tst_printcommands.moc"
