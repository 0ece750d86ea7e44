/*
 * Checks every copy command from all three places it can be chosen: the main menu, the name list's
 * context menu and the card's context menu. Each run writes text to the session's clipboard, and
 * no message may reach the prompter. Choose maps a menu kind and command id either to a direct
 * trigger of the main-menu action or to ChooseFromPopup. ChooseFromPopup arms a zero-delay timer
 * before opening the popup, so the timer fires while the popup is showing; it then finds the
 * action by command id, triggers it and closes the menu. A second test covers copying with no
 * selection and after switching groups.
 */
#include "FakeClipboard.h"
#include "MainWindowSession.h"
#include "StoreBuilders.h"
#include "app/MainDlg.h"
#include "app/NameListBox.h"
#include "controls/CommandIds.h"
#include "controls/MenuBuilder.h"
#include "display/ButtonDialog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>

using orvtest::Session;

namespace {

// Selects the route Choose takes; Q_DECLARE_METATYPE below lets it be a QTest data column.
enum class Menu { Main, NameList, Card };

// A book of two entries in the first group, kept in the session's folder.
void WriteBook(Session& session) {
    CContactBook book;
    QVERIFY(book.UseFile(session.Path()).ok);
    book.LoadFileTrailer();
    QVERIFY(!book.LoadGroups().IsFatal());
    CEntry ada = orvtest::Person("Ada", "Lovelace", "Analytical Engines");
    ada.SetHomePhone("555-0101");
    ada.SetWorkPhone("555-0102");
    ada.SetMobilePhone("555-0103");
    ada.SetFaxNumber("555-0104");
    ada.SetPagerNumber("555-0105");
    ada.SetStreetAddress("12 St James's Square");
    ada.SetCity("London");
    ada.SetZipCode("SW1Y 4JH");
    ada.SetCountry("England");
    ada.SetEmailAddress("ada@example.org");
    ada.SetHomepage("https://ada.example");
    // The note is stored with CR LF, while the expected clipboard text has plain LF line ends.
    ada.SetNote("Notes on the engine\r\nby the translator");
    QVERIFY(book.Store().AddEntry(ada));
    QVERIFY(book.Store().AddEntry(orvtest::Person("Alan", "Turing")));
    QVERIFY(book.Save().ok);
}

// Opens a pop-up menu with open() and chooses the item of command id in it, or in
// one of its submenus; false when the menu did not open or had no such item.
bool ChooseFromPopup(int id, const std::function<void()>& open) {
    // chosen is captured by reference and set inside the timer, which runs during open(); if no
    // popup is active, it stays false.
    bool chosen = false;
    QTimer::singleShot(0, [id, &chosen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        // findChildren searches recursively by default, so actions inside submenus are found; the
        // first action whose command id matches is triggered.
        for (QAction* action : menu->findChildren<QAction*>()) {
            if (CommandIdOf(*action) == id) {
                action->trigger();
                chosen = true;
                break;
            }
        }
        // The menu is closed whether or not a match was found, so open() can return instead of
        // waiting on the popup.
        menu->close();
    });
    open();
    return chosen;
}

bool Choose(Session& session, Menu menu, int id) {
    CMainDlg& window = *session.window;
    switch (menu) {
    case Menu::Main:
        // A main-menu action that is missing or disabled counts as not chosen instead of being
        // triggered.
        if (QAction* action = window.MenuAction(id); action != nullptr && action->isEnabled()) {
            action->trigger();
            return true;
        }
        return false;
    case Menu::NameList:
        return ChooseFromPopup(id, [&session] {
            CNameListBox& list = session.List();
            // A keyboard context-menu event at local (5, 5) with the matching global point;
            // sendEvent delivers it synchronously, so the popup opens inside open().
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                    list.mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(&list, &event);
        });
    case Menu::Card:
        return ChooseFromPopup(id, [&window] { window.Display().OpenContextMenu(QPoint(5, 5)); });
    }
    // Reached only by a Menu value outside the three named ones.
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Menu)

class TestCopyCommands : public QObject {
    Q_OBJECT

private slots:
    // Every copy command of every menu, on the selected entry.
    void eachMenuCopiesTheSelectedEntry_data() {
        // Each command carries three ids, one per menu, so the 13 commands below expand into 39
        // rows. The book here sets no state, so the city line reads "London SW1Y 4JH" with no
        // comma. All fields leaves out the company and the note, while the letter address puts the
        // company first.
        QTest::addColumn<Menu>("menu");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("expected");
        struct Command {
            const char* name;
            int main, list, card;
            const char* text;
        };
        const Command commands[] = {
            {"full name", cmd::CopyFullName, cmd::ListCopyFullName, cmd::DisplayCopyFullName,
             "Ada Lovelace"},
            {"company", cmd::CopyCompanyName, cmd::ListCopyCompanyName, cmd::DisplayCopyCompanyName,
             "Analytical Engines"},
            {"email", cmd::CopyEmailAddress, cmd::ListCopyEmailAddress,
             cmd::DisplayCopyEmailAddress, "ada@example.org"},
            {"work", cmd::CopyWorkPhone, cmd::ListCopyWorkPhone, cmd::DisplayCopyWorkPhone,
             "555-0102"},
            {"home", cmd::CopyHomePhone, cmd::ListCopyHomePhone, cmd::DisplayCopyHomePhone,
             "555-0101"},
            {"mobile", cmd::CopyMobilePhone, cmd::ListCopyMobilePhone, cmd::DisplayCopyMobilePhone,
             "555-0103"},
            {"pager", cmd::CopyPagerNumber, cmd::ListCopyPagerNumber, cmd::DisplayCopyPagerNumber,
             "555-0105"},
            {"fax", cmd::CopyFaxNumber, cmd::ListCopyFaxNumber, cmd::DisplayCopyFaxNumber,
             "555-0104"},
            {"street", cmd::CopyStreetAddress, cmd::ListCopyStreetAddress,
             cmd::DisplayCopyStreetAddress, "12 St James's Square\nLondon SW1Y 4JH\nEngland"},
            {"homepage", cmd::CopyHomepage, cmd::ListCopyHomepage, cmd::DisplayCopyHomepage,
             "https://ada.example"},
            {"note", cmd::CopyNote, cmd::ListCopyNote, cmd::DisplayCopyNote,
             "Notes on the engine\nby the translator"},
            {"all fields", cmd::CopyAllFields, cmd::ListCopyAllFields, cmd::DisplayCopyAllFields,
             "Ada Lovelace\n(Home) 555-0101\n(Work) 555-0102\n(Mobile) 555-0103\n(Fax) "
             "555-0104\n(Pager) 555-0105\n12 St James's Square\nLondon SW1Y 4JH\nEngland\n"
             "ada@example.org\nhttps://ada.example"},
            {"letter", cmd::CopyLetterAddress, cmd::ListCopyLetterAddress,
             cmd::DisplayCopyLetterAddress,
             "Analytical Engines\nAda Lovelace\n12 St James's Square\nLondon SW1Y 4JH\nEngland"},
        };
        for (const Command& command : commands) {
            const QString text = QString::fromUtf8(command.text);
            QTest::addRow("main menu: %s", command.name) << Menu::Main << command.main << text;
            QTest::addRow("name list: %s", command.name) << Menu::NameList << command.list << text;
            QTest::addRow("card: %s", command.name) << Menu::Card << command.card << text;
        }
    }
    void eachMenuCopiesTheSelectedEntry() {
        QFETCH(Menu, menu);
        QFETCH(int, id);
        QFETCH(QString, expected);
        Session session;
        WriteBook(session);
        CMainDlg& window = session.Start();
        session.SelectName("Ada");
        // The command must already be enabled, so a disabled command fails here rather than as a
        // false from Choose.
        QVERIFY(window.IsCommandEnabled(id));
        QVERIFY(Choose(session, menu, id));
        // Exactly one clipboard write is allowed, holding only the expected text.
        QCOMPARE(session.clipboard.texts, QStringList{expected});
        QVERIFY(session.prompter.messages.empty());
    }

    // Without a selection nothing is refused: the fields come from the card's copy of
    // the entry last shown (none at first), the letter address from an emptied entry.
    void copyWithoutSelection() {
        // CurrentRow -1 means nothing is selected. The company and full name copy empty strings,
        // because the card has shown no entry yet. The letter address comes from the emptied
        // working entry: a space between the empty first and last names, then three empty lines.
        Session session;
        WriteBook(session);
        CMainDlg& window = session.Start();
        QCOMPARE(session.List().CurrentRow(), -1);
        window.OnCommand(cmd::CopyCompanyName);
        window.OnCommand(cmd::CopyFullName);
        window.OnCommand(cmd::CopyLetterAddress);
        QCOMPARE(session.clipboard.texts, QStringList({"", "", " \n\n\n"}));

        session.SelectName("Ada");
        // Switching to group 1 hides the card, but the card keeps the entry it last showed. Full
        // name therefore still copies it, while the letter address again reads the emptied working
        // entry.
        session.Groups().setCurrentIndex(1);
        window.OnGroupChanged(1);
        QVERIFY(!window.Display().isVisible());
        session.clipboard.texts.clear();
        window.OnCommand(cmd::CopyFullName);
        window.OnCommand(cmd::CopyLetterAddress);
        QCOMPARE(session.clipboard.texts, QStringList({"Ada Lovelace", " \n\n\n"}));
        QVERIFY(session.prompter.messages.empty());
    }
};

QTEST_MAIN(TestCopyCommands)
#include "tst_copycommands.moc"
