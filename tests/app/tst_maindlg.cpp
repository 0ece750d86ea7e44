/*
 * Tests the main window end to end through a Session: start-up with and without a data file, the
 * name list and its counts, quick search, the card, entry and group commands, saves as changes are
 * made, the ways out, passwords, menus and helper programs. Each test opens a window over a book
 * in a temporary folder. Before the command that would block, it queues answers on the prompter or
 * answers modal dialogs from timers. It then checks widgets, the store, stored preferences and
 * file bytes. Answers must be in place before the command, because each dialog runs its own event
 * loop.
 */
#include "FakeDesktop.h"
#include "FakePrompter.h"
#include "FakeSecretStore.h"
#include "MainWindowSession.h"
#include "StoreBuilders.h"
#include "TestFiles.h"
#include "TypeText.h"
#include "app/AboutDlg.h"
#include "app/MainDlg.h"
#include "app/NameListBox.h"
#include "app/PasswordDlg.h"
#include "app/PasswordSetupDlg.h"
#include "carddav/AccountDlg.h"
#include "carddav/SyncState.h"
#include "controls/ColorLabel.h"
#include "controls/CommandIds.h"
#include "controls/ControlId.h"
#include "display/ButtonDialog.h"
#include "editor/AddPS.h"
#include "editor/EntryForm.h"
#include "groups/GroupEditorDlg.h"
#include "groups/GroupNameDlg.h"
#include "groups/SearchDlg.h"
#include "mail/ComposeDlg.h"
#include "note/PostFields.h"
#include "settings/FieldLabelDlg.h"
#include "settings/Preferences.h"
#include "settings/Profile.h"
#include "settings/SettingsKey.h"
#include "store/BackgroundSaver.h"
#include "store/ContactBook.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using orvtest::AnswerDialog;
using orvtest::DataPath;
using orvtest::FakeDesktop;
using orvtest::FakePrompter;
using orvtest::ReadBytes;
using orvtest::Session;

class TestMainDlg : public QObject {
    Q_OBJECT

private slots:
    void firstStartInEmptyFolder() {
        Session session;
        CMainDlg& window = session.Start();
        // With no data file in the folder, start-up writes the starter book: its bytes match
        // starter.dat, and it holds Personal and Business with only the placeholder entry.
        QCOMPARE(ReadBytes(session.Path()), ReadBytes(DataPath("starter.dat")));
        QCOMPARE(session.Groups().count(), 2);
        QCOMPARE(session.Groups().itemText(0), QString("Personal"));
        QCOMPARE(session.Groups().itemText(1), QString("Business"));
        // The placeholder "{ EMPTY } " is listed, but the label counts the group as empty.
        QCOMPARE(session.Names(), QStringList{"{ EMPTY } "});
        QCOMPARE(session.Label(), QString("Name List [empty]"));
        QCOMPARE(window.windowTitle(), "Orvanta - " + session.Path());
        QCOMPARE(window.size(), QSize(464, 423));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Centred; the frame, if the desktop draws one, may shift it by its width.
        QVERIFY(qAbs(window.frameGeometry().center().x() - screen.center().x()) <= 4);
        QVERIFY(qAbs(window.frameGeometry().center().y() - screen.center().y()) <= 4);
        // Nothing is selected after start, so the commands that need an entry are off.
        QVERIFY(!window.Control(cmd::ButtonCall)->isEnabled());
        QVERIFY(!window.Control(cmd::ButtonDelete)->isEnabled());
        QVERIFY(session.prompter.messages.empty());
    }

    void countsInLabel_data() {
        QTest::addColumn<int>("sortCommand");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("names");
        // The sort changes the list's text: first-name order shows "Alan Turing", last-name order
        // "Turing, Alan".
        QTest::newRow("first names") << cmd::SortByFirstName << 0 << "Name List [2 entries]"
                                     << QStringList{"Alan Turing", "Grace Hopper"};
        QTest::newRow("last names") << cmd::SortByLastName << 0 << "Name List [2 entries]"
                                    << QStringList{"Hopper, Grace", "Turing, Alan"};
        // Company order counts every entry, listed or not.
        QTest::newRow("companies")
            << cmd::SortByCompanyName << 0 << "Company [2 entries]" << QStringList{"Navy"};
        // Group 1 holds one entry, and the label uses the singular.
        QTest::newRow("one entry")
            << cmd::SortByCompanyName << 1 << "Company [1 entry]" << QStringList{"Acme Widgets"};
        // Group 3 holds only the placeholder, so the label reads empty.
        QTest::newRow("placeholder only")
            << cmd::SortByFirstName << 3 << "Name List [empty]" << QStringList{"{ EMPTY } "};
    }
    void countsInLabel() {
        QFETCH(int, sortCommand);
        QFETCH(int, group);
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        // The sort is applied before the group is switched, so the order must survive the group
        // change.
        window.OnCommand(sortCommand);
        session.Groups().setCurrentIndex(group);
        window.OnGroupChanged(group);
        QTEST(session.Label(), "label");
        QTEST(session.Names(), "names");
    }

    void sortCommandsMoveTheCheckMarkAndAreRemembered() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        const int ids[] = {cmd::SortByLastName, cmd::SortByFirstName, cmd::SortByCompanyName};
        // The stored sortMode for each command: last name 0, first name 1, company 2. It is read
        // back through LoadPreferences after each step.
        const int modes[] = {0, 1, 2};
        QVERIFY(window.MenuAction(cmd::SortByFirstName)->isChecked());
        for (int i = 0; i < 3; ++i) {
            window.OnCommand(ids[i]);
            // Exactly one sort item is checked at a time.
            for (const int other : ids)
                QCOMPARE(window.MenuAction(other)->isChecked(), other == ids[i]);
            QCOMPARE(LoadPreferences().sortMode, modes[i]);
        }
        session.Close();
        // After a restart, the last order, company, is checked again and shapes the label.
        session.Start();
        QVERIFY(session.window->MenuAction(cmd::SortByCompanyName)->isChecked());
        QCOMPARE(session.Label(), QString("Company [2 entries]"));
    }

    void quickSearch() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        window.OnCommand(cmd::SortByLastName);
        auto* box = static_cast<QLineEdit*>(window.Control(cmd::QuickSearch));
        // Matching ignores case: in last-name order "tU" selects row 1, "Turing, Alan", and that
        // entry becomes the working entry.
        QTest::keyClicks(box, "tU");
        QCOMPARE(session.List().CurrentRow(), 1); // "Turing, Alan"
        QVERIFY(window.Control(cmd::ButtonDelete)->isEnabled());
        QCOMPARE(window.Book().Store().WorkingEntry().GetFirstName(), std::string("Alan"));
        QTest::keyClicks(box, "x"); // nothing begins with "tux": the selection stays
        QCOMPARE(session.List().CurrentRow(), 1);
        box->selectAll();
        // With all the text selected, H replaces it: "h" selects row 0, "Hopper, Grace".
        QTest::keyClick(box, Qt::Key_H);
        QCOMPARE(session.List().CurrentRow(), 0);
        // An empty box clears the selection.
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(session.List().CurrentRow(), -1);
    }

    // Escape with text in the quick search clears it; the next Escape exits.
    void escapeClearsTheQuickSearchFirst() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        auto* box = static_cast<QLineEdit*>(window.Control(cmd::QuickSearch));
        QTest::keyClicks(box, "gr");
        QVERIFY(session.List().CurrentRow() >= 0);
        // The first Escape clears the text and the selection; the window stays.
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(window.isVisible());
        QVERIFY(box->text().isEmpty());
        QCOMPARE(session.List().CurrentRow(), -1);
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        // The second Escape closes the window as accepted.
        QCOMPARE(window.result(), int(QDialog::Accepted));
    }

    void quickSearchFindsPrefixesInAnyCase_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("row");
        // Each row gives the code page, the typed text and the row FindPrefix returns, with -1 for
        // no match.
        QTest::newRow("ascii") << int(CodePage::Utf8) << "ma" << 1;
        QTest::newRow("umlaut, other case") << int(CodePage::Utf8) << "M\u00dcL" << 2;
        // In a Windows-1252 book the umlaut is stored as a single byte, and the typed text still
        // matches it.
        QTest::newRow("umlaut in an old file") << int(CodePage::Windows1252) << "m\u00fc" << 2;
        QTest::newRow("none") << int(CodePage::Utf8) << "q" << -1;
        // Text longer than every name matches nothing, not a shorter prefix.
        QTest::newRow("longer than every text") << int(CodePage::Utf8) << "mayer-mayer" << -1;
    }
    void quickSearchFindsPrefixesInAnyCase() {
        QFETCH(int, page);
        QFETCH(QString, typed);
        // Names are turned into the book's bytes with the codec, as stored names are, and each
        // gets the running count beside it.
        const TextCodec codec{CodePage(page)};
        std::vector<CNameItem> items;
        for (const QString& name : QStringList{"Adam", "Mayer", "M\u00fcller", "Zoe"})
            items.push_back({codec.FromUi(name), int(items.size())});
        CNameListModel model;
        model.SetItems(items, codec);
        QTEST(model.FindPrefix(typed), "row");
    }

    // Typed into the box of a real window over a book in either code page: the first
    // name that begins with the text, or else the first with a word that does.
    void quickSearchFindsNamesHoweverTyped_data() {
        QTest::addColumn<bool>("page1252");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("selected");
        // Adds one row: the code-page flag, the typed text and the list text expected, empty for
        // no selection.
        const auto row = [](const char* name, bool page1252, const QString& typed,
                            const QString& selected) {
            QTest::newRow(name) << page1252 << typed << selected;
        };
        row("diaeresis", false, "zoe", "Zo\u00eb Adams");
        row("accent typed", false, "ZO\u00cb", "Zo\u00eb Adams");
        row("stroke l", false, "luk", "\u0141ukasz Nowak");
        row("cedilla in a word", false, "celik", "Ay\u015fe \u00c7elik");
        row("s cedilla", false, "ayse", "Ay\u015fe \u00c7elik");
        row("sharp s", false, "strasse", "Hans Stra\u00dfe");
        row("slashed o", false, "ost", "J\u00f8rn \u00d8st");
        row("dotted capital I", false, "istanbul", "\u0130stanbul Kebap");
        // The typed text equals the second word of "太郎 山田", and that word is enough to select it.
        row("last name in first-name order", false, "\u5c71\u7530", "\u592a\u90ce \u5c71\u7530");
        row("first ideograph", false, "\u592a", "\u592a\u90ce \u5c71\u7530");
        row("ascii prefix", false, "gR", "Grace Hopper");
        row("ascii last name", false, "TU", "Alan Turing");
        // "Ann Berg" comes earlier and has a word starting with "be", but a name that begins with
        // the text is preferred.
        row("a beginning wins over an earlier word", false, "be", "Berta Li");
        row("nothing", false, "q", "");
        row("old file, diaeresis", true, "zoe", "Zo\u00eb Adams");
        row("old file, cedilla", true, "celik", "Emre \u00c7elik");
        row("old file, sharp s", true, "STRASSE", "Hans Stra\u00dfe");
        row("old file, slashed o", true, "ost", "J\u00f8rn \u00d8st");
        row("old file, ascii", true, "gr", "Grace Hopper");
    }
    void quickSearchFindsNamesHoweverTyped() {
        QFETCH(bool, page1252);
        QFETCH(QString, typed);
        QFETCH(QString, selected);
        const CodePage page = page1252 ? CodePage::Windows1252 : CodePage::Utf8;
        QStringList names{"Alan Turing",    "Ann Berg",         "Berta Li",          "Grace Hopper",
                          "Zo\u00eb Adams", "Hans Stra\u00dfe", "J\u00f8rn \u00d8st"};
        // Each code page gets its own extra names, since Windows-1252 cannot hold Ł, ş, İ or
        // ideographs; Emre Çelik is the cedilla case there.
        names << (page1252 ? QStringList{"Emre \u00c7elik"}
                           : QStringList{"\u0141ukasz Nowak", "Ay\u015fe \u00c7elik",
                                         "\u0130stanbul Kebap", "\u592a\u90ce \u5c71\u7530"});
        Session session;
        {
            // The book is written and closed in its own scope before the window opens the same
            // file.
            CContactBook book;
            QVERIFY(book.UseFile(session.Path()).ok);
            book.LoadFileTrailer();
            QVERIFY(!book.LoadGroups().IsFatal());
            book.Store().SetCodePage(page);
            const TextCodec codec(page);
            // The first word becomes the first name and the rest the last name, both in the book's
            // bytes.
            for (const QString& name : names)
                book.Store().AddEntry(orvtest::Person(codec.FromUi(name.section(' ', 0, 0)),
                                                      codec.FromUi(name.section(' ', 1))));
            QVERIFY(book.Save().ok);
        }
        CMainDlg& window = session.Start();
        QCOMPARE(window.Book().Store().GetCodePage(), page);
        // Typed character by character into the real box, the way a user types.
        orvtest::TypeText(window.Control(cmd::QuickSearch), typed);
        const int row = session.List().CurrentRow();
        QCOMPARE(row < 0 ? QString() : session.List().Model().Text(row), selected);
        // When a row is selected, the working entry is the same person, compared in the book's
        // bytes.
        if (row >= 0)
            QCOMPARE(window.Book().Store().WorkingEntry().GetFullName(),
                     TextCodec(page).FromUi(selected));
    }

    void deleteAsksFirst() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        window.OnCommand(cmd::EntryDelete); // nothing selected
        QCOMPARE(session.prompter.Texts(), QStringList{"You must select a name"});
        // The refusal carries the caption Oops... and asks no question.
        QCOMPARE(session.prompter.messages.back().caption, QString("Oops..."));

        session.List().SelectRow(1); // "Grace Hopper"
        // Answers are queued before the command. The prompter hands out No here, so nothing is
        // removed.
        session.prompter.answers.push_back(platform::Answer::No);
        window.OnCommand(cmd::ButtonDelete);
        QCOMPARE(session.prompter.messages.back().text,
                 QString("Do you really want to delete [Grace Hopper] ?"));
        QCOMPARE(session.prompter.messages.back().caption, QString("Confirmation"));
        QCOMPARE(session.prompter.messages.back().buttons, platform::Buttons::YesNo);
        QCOMPARE(session.Names().size(), 2);

        session.List().SelectRow(1);
        session.prompter.answers.push_back(platform::Answer::Yes);
        // ButtonDelete, ListDelete and EntryDelete all ask the same Yes/No question. Yes removes
        // Grace Hopper, and the label turns singular.
        window.OnCommand(cmd::ListDelete);
        QCOMPARE(session.Names(), QStringList{"Alan Turing"});
        QCOMPARE(session.Label(), QString("Name List [1 entry]"));

        // The placeholder of an empty group: asked, and nothing removed.
        session.Groups().setCurrentIndex(3);
        window.OnGroupChanged(3);
        session.List().SelectRow(0);
        session.prompter.answers.push_back(platform::Answer::Yes);
        window.OnCommand(cmd::EntryDelete);
        QCOMPARE(session.prompter.messages.back().text,
                 QString("Do you really want to delete [{ EMPTY } ] ?"));
        // The placeholder is asked about but stays: the store still counts 1 entry in group 3, and
        // the label reads empty.
        QCOMPARE(window.Book().Store().Group(3).GetCount(), 1);
        QCOMPARE(session.Label(), QString("Name List [empty]"));

        // The deletion reaches the file when the program is left.
        window.OnCommand(cmd::FileExit);
        session.Close();
        QVERIFY(ReadBytes(session.Path()).find("Grace") == std::string::npos);
    }

    void deleteKeyOfTheList() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        session.List().SelectRow(0);
        session.prompter.answers.push_back(platform::Answer::Yes);
        // Delete on the focused list goes through the same question; Yes removes the first row,
        // Alan Turing.
        QTest::keyClick(&session.List(), Qt::Key_Delete);
        QCOMPARE(session.Names(), QStringList{"Grace Hopper"});
        QCOMPARE(window.Book().Store().Group(0).GetCount(), 1);
    }

    // Keys beside the mnemonics: shown in the menus, and working with the menus closed.
    void keyboardShortcuts() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        const std::pair<int, QString> shown[] = {
            {cmd::EntryAdd, "Ctrl+N"},          {cmd::FileOpen, "Ctrl+O"},
            {cmd::FilePrintSelected, "Ctrl+P"}, {cmd::FileExit, "Ctrl+Q"},
            {cmd::EntryDelete, "Del"},          {cmd::CopyAllFields, "Ctrl+C"},
        };
        // Each shortcut is compared as text, so the check covers the key shown in the menu.
        for (const auto& [id, key] : shown)
            QCOMPARE(window.MenuAction(id)->shortcut().toString(), key);

        // Ctrl+C on the list copies All Fields; in the quick search it is the box's own.
        window.activateWindow();
        // Shortcuts reach the window only while it is active, hence the wait before any key is
        // sent.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        session.List().setFocus();
        session.List().SelectRow(0);
        // The window is told of the selection by hand before the copy.
        window.OnSelectionChanged();
        QTest::keyClick(&session.List(), Qt::Key_C, Qt::ControlModifier);
        // One text on the clipboard, holding the selected entry's fields.
        QCOMPARE(session.clipboard.texts.size(), 1);
        QVERIFY(session.clipboard.texts[0].contains("Alan"));
        auto* box = static_cast<QLineEdit*>(window.Control(cmd::QuickSearch));
        QTest::keyClicks(box, "gr");
        // With "gr" typed, Left puts the cursor before r and Delete removes that letter, leaving
        // "g".
        QTest::keyClick(box, Qt::Key_Left);
        QTest::keyClick(box, Qt::Key_Delete); // deletes a letter, not the entry
        QCOMPARE(box->text(), QStringLiteral("g"));
        QVERIFY(session.prompter.messages.empty());

        // Ctrl+N opens the editor for a new entry; Ctrl+Q exits.
        AnswerDialog("Edit Dialog", {{kIdFirstNameBox, "Barbara"}}, CAddPS::kIdOk);
        QTest::keyClick(&session.List(), Qt::Key_N, Qt::ControlModifier);
        // The editor's OK adds Barbara to the two entries of group 0.
        QVERIFY(window.Book().Store().Group(0).GetCount() == 3);
        // The editor took activation, so the window is made active again before Ctrl+Q.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&session.List(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!window.isVisible());
        // Ctrl+Q leaves the window accepted, as Escape does.
        QCOMPARE(window.result(), int(QDialog::Accepted));
    }

    void selectingShowsTheCardAndGroupChangeHidesIt() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        QWidget* card = window.Control(cmd::DisplayPane);
        QVERIFY(card != nullptr);
        // Nothing is selected at start, so the card is hidden.
        QVERIFY(!card->isVisible());
        session.List().setFocus();
        QTest::keyClick(&session.List(), Qt::Key_Down); // the user picks the first name
        QCOMPARE(session.List().CurrentRow(), 0);
        QVERIFY(card->isVisible());
        QCOMPARE(window.Display().ShownEntry().GetFirstName(), std::string("Alan"));
        QCOMPARE(window.Display().ShownEntry().GetGroupName(), std::string("Personal"));
        QVERIFY(window.Control(cmd::ButtonDelete)->isEnabled());
        QVERIFY(window.Control(cmd::ButtonPrint)->isEnabled());
        // The first selection offers Call as well.
        QVERIFY(window.Control(cmd::ButtonCall)->isEnabled());
        QTRY_VERIFY(card->width() > 50); // the plug-in sized it at its first paint

        // A click shows the entry clicked, not the one selected before.
        CNameListBox& list = session.List();
        // The click goes to the centre of row 1's rectangle in the viewport.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualRect(list.Model().index(1)).center());
        QCOMPARE(list.CurrentRow(), 1);
        QCOMPARE(window.Display().ShownEntry().GetFirstName(), std::string("Grace"));

        session.Groups().setCurrentIndex(2);
        window.OnGroupChanged(2);
        // Switching groups clears the selection and hides the card.
        QVERIFY(!card->isVisible());
        QCOMPARE(session.List().CurrentRow(), -1);
    }

    void findKeepsOneSearchWindow() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        window.OnCommand(cmd::ButtonFind);
        QWidget* search = nullptr;
        // The search window is not modal, so it is found among the top-level widgets by its
        // control name.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == controls::ControlName(CSearchDlg::kIdDialog) &&
                top->isVisible())
                search = top;
        }
        QVERIFY(search != nullptr);
        // While it is open, both the button and the command are off, so a second search window
        // cannot be started.
        QVERIFY(!window.Control(cmd::ButtonFind)->isEnabled());
        QVERIFY(!window.IsCommandEnabled(cmd::ButtonFind));
        search->close();
        // QTRY polls the event loop until the button is enabled again.
        QTRY_VERIFY(window.Control(cmd::ButtonFind)->isEnabled());
    }

    // Alt+F is both the File menu's and the Find button's letter: the button wins, as
    // the manual promises Alt and a letter for every tool button.
    void toolButtonLetterWinsOverTheMenuBar() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        window.activateWindow();
        session.List().setFocus();
        QTest::keyClick(&session.List(), Qt::Key_F, Qt::AltModifier);
        // Alt+F opened the search window, seen as the Find command turning off.
        QTRY_VERIFY(!window.IsCommandEnabled(cmd::ButtonFind));
        // Every search window is closed so that Find is on again before the next key.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == controls::ControlName(CSearchDlg::kIdDialog))
                top->close();
        }
        QTRY_VERIFY(window.IsCommandEnabled(cmd::ButtonFind));
        // Alt+E: the Email button, not the Entry menu (no server is set up here).
        QTest::keyClick(&session.List(), Qt::Key_E, Qt::AltModifier);
        // No SMTP server is stored, so the Email button answers with one message.
        QTRY_COMPARE(session.prompter.messages.size(), std::size_t(1));
        QVERIFY(session.prompter.Texts().front().startsWith("Please enter your SMTP address"));
    }

    void addAndEditReachTheFile() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        AnswerDialog("Edit Dialog", {{kIdFirstNameBox, "Barbara"}, {kIdLastNameBox, "Liskov"}},
                     CAddPS::kIdOk);
        // The new entry is placed in first-name order, between Alan and Grace.
        window.OnCommand(cmd::ButtonAdd);
        QCOMPARE(session.Names(), (QStringList{"Alan Turing", "Barbara Liskov", "Grace Hopper"}));
        QCOMPARE(session.Label(), QString("Name List [3 entries]"));
        // The new entry is selected and shown.
        QCOMPARE(window.Display().ShownEntry().GetLastName(), std::string("Liskov"));

        AnswerDialog("Edit Dialog", {{kIdCompanyNameBox, "MIT"}}, CAddPS::kIdOk);
        // Edit works on the selected entry, Barbara. Only the company box is filled, so her name
        // stays.
        window.OnCommand(cmd::EntryEdit);
        QCOMPARE(session.List().Model().Text(session.List().CurrentRow()),
                 QString("Barbara Liskov"));
        QCOMPARE(window.Book().Store().Group(0).EntryAt(1)->GetCompanyName(), std::string("MIT"));

        window.OnCommand(cmd::ButtonExit);
        session.Close();
        const std::string saved = ReadBytes(session.Path());
        // The saved bytes hold first name, company and last name together, in this order.
        QVERIFY(saved.find(std::string("Barbara\x05"
                                       "MIT\x01Liskov")) != std::string::npos);
    }

    // What a kill would leave: each completed change is on disk without an exit.
    void changesReachTheFileAsTheyAreMade() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        // Reads the whole file on every call, so QTRY sees each background save once it is on
        // disk.
        const auto onDisk = [&session](const char* text) {
            return ReadBytes(session.Path()).find(text) != std::string::npos;
        };
        AnswerDialog("Edit Dialog", {{kIdFirstNameBox, "Barbara"}, {kIdLastNameBox, "Liskov"}},
                     CAddPS::kIdOk);
        window.OnCommand(cmd::ButtonAdd);
        QTRY_VERIFY(onDisk("Barbara"));
        // The literal is split because B is a hex digit and would otherwise join the escape. A
        // file that still ends with its trailer was saved whole.
        QVERIFY(ReadBytes(session.Path())
                    .ends_with("\x0e"
                               "Business")); // whole, with its trailer

        session.prompter.answers.push_back(platform::Answer::Yes);
        window.OnCommand(cmd::ButtonDelete); // the new entry is still selected
        QTRY_VERIFY(!onDisk("Barbara"));

        // Renaming the current group to Chess Club is saved as well.
        AnswerDialog(controls::ControlName(CGroupNameDlg::kIdDialog),
                     {{CGroupNameDlg::kIdName, "Chess Club"}}, CGroupNameDlg::kIdOk);
        window.OnCommand(cmd::GroupRename);
        QTRY_VERIFY(onDisk("Chess Club"));
        // The only message was the delete question; the add and the rename asked nothing.
        QCOMPARE(session.prompter.Texts(),
                 QStringList{"Do you really want to delete [Barbara Liskov] ?"});
        QTRY_VERIFY(!window.Book().HasUnsavedChanges()); // once the save's end is taken in
    }

    void failingSavesAsYouGoSaySoOnce() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        // Counts the background saver's Saved signals, so the test can wait for each save attempt
        // to end.
        QSignalSpy saved(&window.Book().Saver(), &CBackgroundSaver::Saved);
        orvtest::MakeReadOnly(session.Path());
        for (const char* name : {"Barbara", "Edsger"}) {
            AnswerDialog("Edit Dialog", {{kIdFirstNameBox, name}}, CAddPS::kIdOk);
            window.OnCommand(cmd::ButtonAdd);
            const int before = int(saved.count());
            // Each add is followed by exactly one save attempt before the next step.
            QTRY_COMPARE(saved.count(), before + 1);
        }
        const QStringList told{"File is set to Read-only, can't write the file.\nSave Failed."};
        // Two failed saves produce a single message.
        QCOMPARE(session.prompter.Texts(), told);
        // The changes stay in memory, still marked unsaved.
        QVERIFY(window.Book().HasUnsavedChanges());

        // Once the file can be written again, the next change saves everything.
        orvtest::MakeWritable(session.Path());
        AnswerDialog("Edit Dialog", {{kIdFirstNameBox, "Niklaus"}}, CAddPS::kIdOk);
        window.OnCommand(cmd::ButtonAdd);
        QTRY_VERIFY(!window.Book().HasUnsavedChanges());
        const std::string saved2 = ReadBytes(session.Path());
        // The first save after the file is writable again writes all three adds, and no new
        // message appears.
        for (const char* name : {"Barbara", "Edsger", "Niklaus"})
            QVERIFY2(saved2.find(name) != std::string::npos, name);
        QCOMPARE(session.prompter.Texts(), told);
    }

    // The card shows the selected entry of the current group, or nothing.
    void cardFollowsTheSelection() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        QWidget* card = window.Control(cmd::DisplayPane);
        auto* box = static_cast<QLineEdit*>(window.Control(cmd::QuickSearch));
        // "gr" selects Grace Hopper and shows her card.
        QTest::keyClicks(box, "gr");
        QVERIFY(card->isVisible());
        QCOMPARE(window.Display().ShownEntry().GetFirstName(), std::string("Grace"));
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Backspace);
        // Two backspaces empty the box, which clears the selection and hides the card.
        QCOMPARE(session.List().CurrentRow(), -1);
        QVERIFY(!card->isVisible());

        // A new order keeps the shown entry chosen, in its new place.
        QTest::keyClicks(box, "gr");
        window.OnCommand(cmd::SortByLastName);
        // After the sort Grace is still selected, now listed as "Hopper, Grace".
        QCOMPARE(session.List().Model().Text(session.List().CurrentRow()),
                 QString("Hopper, Grace"));
        QVERIFY(card->isVisible());
        QCOMPARE(window.Display().ShownEntry().GetFirstName(), std::string("Grace"));

        // A right click hands the shown entry to the window before its menu opens.
        window.Book().Store().WorkingEntry().Clear();
        // The working entry was cleared just above, so the check below proves the right click put
        // Hopper back. The zero timer closes the menu once it is up, so the call returns.
        QTimer::singleShot(0, [&window] { window.Display().ContextMenu()->close(); });
        window.Display().OpenContextMenu(QPoint(5, 5));
        QCOMPARE(window.Book().Store().WorkingEntry().GetLastName(), std::string("Hopper"));

        // The group editor may move the shown entry away: nothing stays chosen.
        AnswerDialog(controls::ControlName(CGroupEditorDlg::kIdDialog), {}, CGroupEditorDlg::kIdOk);
        // The editor is answered with OK and no change, yet the selection is cleared and the card
        // hidden.
        window.OnCommand(cmd::GroupSwap);
        QCOMPARE(session.List().CurrentRow(), -1);
        QVERIFY(!card->isVisible());
    }

    void syncAccountOpensTheAccountDialogOnTheCurrentGroup() {
        Session session;
        CMainDlg& window = session.Start();
        // The secret store receives the account password, read back below under its key.
        orvtest::FakeSecretStore secrets;
        window.SetSecretStore(secrets);
        QString tieText;
        // The account dialog is modal: a zero timer fills and accepts it from inside the dialog's
        // event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            using carddav::CAccountDlg;
            tieText = controls::FindControl<QCheckBox>(*dialog, CAccountDlg::kIdTie)->text();
            controls::FindControl<QLineEdit>(*dialog, CAccountDlg::kIdServer)
                ->setText("https://dav.example.com/");
            controls::FindControl<QLineEdit>(*dialog, CAccountDlg::kIdUser)->setText("alice");
            controls::FindControl<QLineEdit>(*dialog, CAccountDlg::kIdPassword)->setText("pw");
            controls::FindControl<QAbstractButton>(*dialog, CAccountDlg::kIdOk)->click();
        });
        window.OnCommand(cmd::OptionsSyncAccount);
        const CGroupStore& store = window.Book().Store();
        // The tie box names the current group, with its & mnemonic.
        QCOMPARE(tieText, QString("&Sync the group \"%1\" with the selected address book")
                              .arg(QString::fromStdString(store.GroupName(store.CurrentGroup()))));
        // The password is stored under "carddav:" followed by the user, @ and the server URL.
        QCOMPARE(secrets.secrets.value("carddav:alice@https://dav.example.com/"), QString("pw"));
        // No address book chosen: no group is tied.
        QString error;
        // With no address book chosen, the sync state beside the book lists no tied group.
        QVERIFY(
            carddav::ReadSyncState(carddav::SyncStatePath(session.Path()), error)->groups.empty());
    }

    void fieldLabelsReachTheCardAndTheFile() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        // OK without changes leaves the labels equal to a default CFieldLabels.
        AnswerDialog("Field Label Editor", {}, CFieldLabelDlg::kIdOk);
        window.OnCommand(cmd::OptionsFieldLabels);
        QCOMPARE(window.Book().Labels(), CFieldLabels()); // OK without changes
        QDialog* editor = nullptr;
        QTimer::singleShot(0, [&] {
            editor = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (editor == nullptr)
                return;
            const QList<QLineEdit*> boxes = editor->findChildren<QLineEdit*>();
            // The first line edit in the dialog is the company-name label, as the CompanyName
            // check below shows.
            boxes.front()->setText("Firm:");
            controls::FindControl<QAbstractButton>(*editor, CFieldLabelDlg::kIdOk)->click();
        });
        window.OnCommand(cmd::OptionsFieldLabels);
        QVERIFY(editor != nullptr);
        QCOMPARE(window.Book().Labels().Get(CFieldLabels::CompanyName), std::string("Firm:"));
        window.OnCommand(cmd::ButtonExit);
        session.Close();
        // The literal is split because F is a hex digit. The label sits between \x0e bytes in the
        // saved file.
        QVERIFY(ReadBytes(session.Path())
                    .find("\x0e"
                          "Firm:\x0e") != std::string::npos);
    }

    void editWithoutSelectionIsRefused() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        window.OnCommand(cmd::EntryEdit);
        QCOMPARE(session.prompter.Texts(), QStringList{"You must select a name"});
    }

    void addAndDeleteGroup() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        AnswerDialog(controls::ControlName(CGroupNameDlg::kIdDialog),
                     {{CGroupNameDlg::kIdName, "Chess Club"}}, CGroupNameDlg::kIdOk);
        // The new group is added last, at index 4, and is selected, empty and deletable.
        window.OnCommand(cmd::GroupAdd);
        QCOMPARE(session.Groups().count(), 5);
        QCOMPARE(session.Groups().currentIndex(), 4);
        QCOMPARE(session.Groups().currentText(), QString("Chess Club"));
        QCOMPARE(session.Label(), QString("Name List [empty]"));
        QVERIFY(window.IsCommandEnabled(cmd::GroupDelete));
        QVERIFY(window.MenuAction(cmd::GroupDelete)->isEnabled());

        session.prompter.answers.push_back(platform::Answer::Yes);
        // After the delete, group 0 is current, and there Delete This Group is off.
        window.OnCommand(cmd::GroupDelete);
        QCOMPARE(session.Groups().count(), 4);
        QCOMPARE(session.Groups().currentIndex(), 0);
        QVERIFY(!window.MenuAction(cmd::GroupDelete)->isEnabled());
        // Both steps saved the file whole: it still ends with its trailer.
        QVERIFY(ReadBytes(session.Path())
                    .ends_with("\x0e"
                               "Business"));
    }

    void addGroupToAReadOnlyFileChangesNothing() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        orvtest::MakeReadOnly(session.Path());
        // With the file read-only, the add fails at its save: two messages, no group added, and
        // group 0 still current.
        window.OnCommand(cmd::GroupAdd);
        QCOMPARE(session.prompter.Texts(),
                 (QStringList{"File is set to Read-only, can't write the file.\nSave Failed.",
                              "Add group failed"}));
        QCOMPARE(session.Groups().count(), 4);
        QCOMPARE(session.Groups().currentIndex(), 0);
        // The file is made writable again before the session ends.
        orvtest::MakeWritable(session.Path());
    }

    void storedGroupPastTheLastSelectsFirst() {
        Session session("usergroups.dat");
        // XDG_CONFIG_HOME points the profile at the session's config folder. Index 9 lies past the
        // four groups, so start-up falls back to group 0, where Delete This Group is off.
        qputenv("XDG_CONFIG_HOME", session.config.path().toUtf8());
        CProfile().WriteInt("SelectedGroup", 9);
        session.Start();
        QCOMPARE(session.Groups().currentIndex(), 0);
        QCOMPARE(session.window->Book().Store().CurrentGroup(), 0);
        QVERIFY(!session.window->MenuAction(cmd::GroupDelete)->isEnabled());
    }

    void windowStateIsRemembered() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        session.Groups().setCurrentIndex(2);
        window.OnGroupChanged(2);
        // Group 2 and this geometry are stored on exit and restored exactly on the next start.
        window.setGeometry(40, 50, 600, 500);
        window.OnCommand(cmd::ButtonExit);
        session.Close();
        CMainDlg& again = session.Start();
        QCOMPARE(session.Groups().currentIndex(), 2);
        QCOMPARE(session.Names(), (QStringList{"Ken Thompson", "Linus Torvalds"}));
        QCOMPARE(again.geometry(), QRect(40, 50, 600, 500));
    }

    // Nothing to save: a read-only book is left without a word and without a write.
    void exitWithNothingPendingWritesNothing() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        // Read-only, with nothing changed: exit writes nothing and says nothing.
        orvtest::MakeReadOnly(session.Path());
        window.OnCommand(cmd::ButtonExit);
        orvtest::MakeWritable(session.Path());
        QVERIFY(session.prompter.messages.empty());
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(ReadBytes(session.Path()), ReadBytes(DataPath("usergroups.dat")));
    }

    // A change the read-only file refuses: the user stays (the change kept), saves it
    // elsewhere and leaves, or leaves without it.
    void exitWithAChangeTheFileRefuses_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("leaves");
        QTest::addColumn<bool>("savedElsewhere");
        // Cancel keeps the window open with result 0. No leaves without saving. Yes asks for a
        // file name and saves there.
        QTest::newRow("cancel stays") << int(platform::Answer::Cancel) << false << false;
        QTest::newRow("no leaves") << int(platform::Answer::No) << true << false;
        QTest::newRow("yes saves elsewhere") << int(platform::Answer::Yes) << true << true;
    }
    void exitWithAChangeTheFileRefuses() {
        QFETCH(int, answer);
        QFETCH(bool, leaves);
        QFETCH(bool, savedElsewhere);
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        orvtest::MakeReadOnly(session.Path());
        AnswerDialog("Edit Dialog", {{kIdFirstNameBox, "Barbara"}}, CAddPS::kIdOk);
        window.OnCommand(cmd::ButtonAdd);
        // The answer and the file name are queued before exit; the question comes when the exit's
        // save fails.
        session.prompter.answers.push_back(platform::Answer(answer));
        const QString elsewhere = session.folder.filePath("elsewhere.dat");
        // The file name is used only by the Yes row.
        session.prompter.fileNames.push_back(elsewhere);
        window.OnCommand(cmd::ButtonExit);
        orvtest::MakeWritable(session.Path());

        QVERIFY(!session.prompter.messages.empty());
        const platform::MessageBox& asked = session.prompter.messages.back();
        // The question begins with the save-failure text and offers Yes, No and Cancel.
        QVERIFY(asked.text.startsWith(
            "File is set to Read-only, can't write the file.\nSave Failed.\n\n"));
        QCOMPARE(asked.buttons, platform::Buttons::YesNoCancel);
        QCOMPARE(window.result(), leaves ? int(QDialog::Accepted) : 0);
        QCOMPARE(window.isVisible(), !leaves);
        // In every row the read-only book keeps the bytes of usergroups.dat.
        QCOMPARE(ReadBytes(session.Path()), ReadBytes(DataPath("usergroups.dat")));
        QCOMPARE(QFileInfo::exists(elsewhere), savedElsewhere);
        if (savedElsewhere)
            QVERIFY(ReadBytes(elsewhere).find("Barbara") != std::string::npos);
        if (!leaves)
            QVERIFY(window.Book().HasUnsavedChanges());
    }

    void escapeAndCloseBoxSave() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        AnswerDialog("Edit Dialog", {{kIdFirstNameBox, "Barbara"}}, CAddPS::kIdOk);
        window.OnCommand(cmd::ButtonAdd);
        // Escape on the window saves the added entry and hides the window.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        QVERIFY(ReadBytes(session.Path()).find("Barbara") != std::string::npos);

        Session other("usergroups.dat");
        CMainDlg& second = other.Start();
        // A second session with its own copy: its save on close is refused while the file is
        // read-only.
        orvtest::MakeReadOnly(other.Path());
        AnswerDialog("Edit Dialog", {{kIdFirstNameBox, "Edsger"}}, CAddPS::kIdOk);
        second.OnCommand(cmd::ButtonAdd);
        QVERIFY(!second.close()); // refused save, and the user stays
        QVERIFY(second.isVisible());
        orvtest::MakeWritable(other.Path());
        // Once the file is writable again, the same close saves and succeeds.
        QVERIFY(second.close());
    }

    void unreadableDataFileEndsTheProgram() {
        Session session;
        QDir(session.folder.path()).mkdir("data.dat"); // a folder where the file should be
        // Start ends in a FatalExit exception, caught here, and the prompter records exit code -1.
        QVERIFY_THROWS_EXCEPTION(orvtest::FatalExit, session.Start());
        QCOMPARE(session.prompter.exitCode, std::optional<int>(-1));
        QCOMPARE(session.prompter.messages.back().text,
                 QString("Fatal error executing the program : can't open file"));
        QCOMPARE(session.prompter.messages.back().caption, QString("Fatal Error"));
    }

    // A damaged file opens with what could be read and one warning; leaving keeps
    // the original beside the saved book without a word more.
    void damagedDataFileOpensWithOneWarning() {
        Session session;
        const std::string whole = ReadBytes(DataPath("usergroups.dat"));
        // One extra byte is inserted at the midpoint: in a 1000-byte file, after byte 500.
        const std::string original =
            whole.substr(0, whole.size() / 2) + '\x1a' + whole.substr(whole.size() / 2);
        orvtest::WriteBytes(session.Path(), original);
        CMainDlg& window = session.Start();
        QCOMPARE(session.prompter.messages.size(), std::size_t(1));
        const platform::MessageBox& warning = session.prompter.messages[0];
        QCOMPARE(warning.icon, platform::Icon::Warning);
        QCOMPARE(warning.caption, QString("Orvanta"));
        // The warning names the data file's path and calls it damaged.
        QVERIFY2(warning.text.startsWith("The data file " + session.Path() + " is damaged"),
                 qPrintable(warning.text));
        QVERIFY(!session.Names().isEmpty());

        // Closing puts the original damaged bytes at the book's path plus ".damaged" and adds no
        // message.
        QVERIFY(window.close());
        QCOMPARE(ReadBytes(session.Path() + ".damaged"), original);
        QCOMPARE(session.prompter.messages.size(), std::size_t(1));
    }

    void navigationStepsStopAtTheEnds() {
        Session session("usergroups.dat");
        session.Start();
        CNameListBox& list = session.List();
        list.Step(1); // back, nothing selected: nothing happens
        QCOMPARE(list.CurrentRow(), -1);
        // Step(0) moves forward: from -1 to 0, then to 1, where it stays, as 1 is the last of two
        // rows.
        list.Step(0);
        QCOMPARE(list.CurrentRow(), 0);
        list.Step(0);
        list.Step(0);
        QCOMPARE(list.CurrentRow(), 1); // stays on the last
        // Step(1) moves back from 1 to 0 and stays there.
        list.Step(1);
        list.Step(1);
        QCOMPARE(list.CurrentRow(), 0);
        // Steps do not show the entry; releasing the button does.
        QVERIFY(!session.window->Control(cmd::ButtonDelete)->isEnabled());
    }

    void menusHoldEveryCommand_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        // Each row gives the menu text with its & mnemonic and whether the command is on in a
        // fresh book.
        QTest::newRow("new") << cmd::FileNew << "&New..." << true;
        QTest::newRow("backup") << cmd::FileBackup << "&Backup..." << true;
        QTest::newRow("import") << cmd::FileImport << "&Import..." << true;
        QTest::newRow("export") << cmd::FileExport << "&Export..." << true;
        QTest::newRow("add entry") << cmd::EntryAdd << "&Add New Entry..." << true;
        QTest::newRow("rename group") << cmd::GroupRename << "&Rename This Group..." << true;
        QTest::newRow("exit") << cmd::FileExit << "E&xit" << true;
        QTest::newRow("company copy") << cmd::CopyCompanyName << "&Company Name" << true;
        QTest::newRow("delete entry") << cmd::EntryDelete << "&Delete Selected Entry" << true;
        // On group 0 of a fresh book, Delete This Group is off.
        QTest::newRow("delete group") << cmd::GroupDelete << "&Delete This Group" << false;
        QTest::newRow("swap") << cmd::GroupSwap << "&Swap Entries..." << true;
        QTest::newRow("sort company") << cmd::SortByCompanyName << "Sort by &Company Name" << true;
        QTest::newRow("field labels")
            << cmd::OptionsFieldLabels << "&Field Label Editor..." << true;
        QTest::newRow("password") << cmd::OptionsPassword << "&Password..." << true;
        QTest::newRow("sync account") << cmd::OptionsSyncAccount << "Sync &Account..." << true;
        QTest::newRow("sync now") << cmd::OptionsSyncNow << "Sync &Now" << true;
        QTest::newRow("manual") << cmd::HelpManual << "&Online Instruction Manual" << true;
        QTest::newRow("about") << cmd::HelpAbout << "&About Orvanta..." << true;
        QTest::newRow("post") << cmd::EntryPost << "&Post" << true;
    }
    void menusHoldEveryCommand() {
        QFETCH(int, id);
        QFETCH(bool, enabled);
        Session session;
        CMainDlg& window = session.Start();
        QAction* action = window.MenuAction(id);
        QVERIFY(action != nullptr);
        // QTEST compares against the text column of the current row.
        QTEST(action->text(), "text");
        QCOMPARE(window.IsCommandEnabled(id), enabled);
    }

    // The protected file asks before anything is shown; trailer.dat's password is "abc".
    void passwordAtStart_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("right") << QStringList{"abc"} << true << QStringList{};
        QTest::newRow("second try") << QStringList{"ABC", "abc"} << true << QStringList{};
        // Three wrong tries end with one message, and the book is not opened.
        QTest::newRow("three wrong") << QStringList{"a", "ab", "abcd"} << false
                                     << QStringList{"Wrong password. Access denied."};
        // An empty list cancels the first question.
        QTest::newRow("cancel") << QStringList{} << false << QStringList{};
    }
    void passwordAtStart() {
        QFETCH(QStringList, typed);
        QFETCH(bool, opens);
        Session session("trailer.dat");
        const std::string before = ReadBytes(session.Path());
        session.Create();
        QStringList labels;
        // Polls every 10 ms until the password dialog is the active modal. Each retry is a copy of
        // this std::function whose captures refer to the test's locals, alive until OnInitDialog
        // returns.
        std::function<void()> answer = [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr ||
                dialog->objectName() != controls::ControlName(CPasswordDlg::kIdDialog)) {
                QTimer::singleShot(10, answer);
                return;
            }
            if (typed.isEmpty()) {
                controls::FindControl<QAbstractButton>(*dialog, CPasswordDlg::kIdCancel)->click();
                return;
            }
            auto* edit = controls::FindControl<QLineEdit>(*dialog, CPasswordDlg::kIdPassword);
            // Each round types the next string from typed and presses Proceed.
            edit->setText(typed.takeFirst());
            controls::FindControl<QAbstractButton>(*dialog, CPasswordDlg::kIdProceed)->click();
            // The prompt is read after the press, so after a wrong try it holds the retry text
            // checked at the end.
            labels << controls::FindControl<QLabel>(*dialog, CPasswordDlg::kIdPrompt)->text();
            // A dialog still shown after Proceed means the try was wrong, so the next one is
            // answered on the next pass of the loop.
            if (dialog->isVisible())
                QTimer::singleShot(0, answer);
        };
        QTimer::singleShot(0, answer);
        // OnInitDialog returns whether the book opened.
        QCOMPARE(session.window->OnInitDialog(session.folder.path()), opens);
        QTEST(session.prompter.Texts(), "messages");
        if (opens) {
            QCOMPARE(session.Names(), QStringList{"Ada Lovelace"});
            QVERIFY(!session.window->Book().passwordRequired);
        } else {
            QCOMPARE(session.Names(), QStringList{}); // nothing of the file shown
            session.Close();
            // The file that was not opened keeps its bytes.
            QCOMPARE(ReadBytes(session.Path()), before);
        }
        // With more than one try, the first label read is the retry prompt: "ABC" failed before
        // "abc".
        if (labels.size() > 1)
            QCOMPARE(labels.front(), QString("Incorrect. Please try again"));
    }

    // A password set through the window is on disk with the next save as you go, and
    // the book asks for it when opened again; removed, it asks nothing.
    void passwordSetThroughTheWindowReachesTheFile() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        AnswerDialog(
            controls::ControlName(CPasswordSetupDlg::kIdDialog),
            {{CPasswordSetupDlg::kIdNew, "Zz~ 9"}, {CPasswordSetupDlg::kIdConfirm, "Zz~ 9"}},
            CPasswordSetupDlg::kIdOk);
        window.OnCommand(cmd::OptionsPassword);
        QCOMPARE(window.Book().password, std::string("Zz~ 9"));
        QTRY_VERIFY(!window.Book().HasUnsavedChanges());
        // Scrambled by hand, the trailer's first text: each character 7 places on in 32..126.
        const std::string saved = ReadBytes(session.Path());
        // The text after the first \x0e byte, up to the next one, is the password.
        const std::size_t trailer = saved.find('\x0e');
        QVERIFY(trailer != std::string::npos);
        // Worked through: Z (90) + 7 gives a (97). z (122) + 7 is 129, past 126, so 95 is taken
        // off, leaving 34, the quote. ~ becomes &, the space becomes the apostrophe, and 9 becomes
        // @.
        QCOMPARE(saved.substr(trailer + 1, saved.find('\x0e', trailer + 1) - trailer - 1),
                 std::string("a\"&'@"));
        session.Close();
        {
            // Read back straight from the file: a password is required, and it is "Zz~ 9".
            CContactBook reopened;
            QVERIFY(reopened.UseFile(session.Path()).ok);
            QVERIFY(reopened.LoadFileTrailer());
            QVERIFY(reopened.passwordRequired);
            QCOMPARE(reopened.password, std::string("Zz~ 9"));
        }

        session.Create();
        AnswerDialog(controls::ControlName(CPasswordDlg::kIdDialog),
                     {{CPasswordDlg::kIdPassword, "Zz~ 9"}}, CPasswordDlg::kIdProceed);
        // The stored password opens the book at start-up.
        QVERIFY(session.window->OnInitDialog(session.folder.path()));
        // Only the old password is filled and the new boxes are left empty, which removes the
        // password.
        AnswerDialog(controls::ControlName(CPasswordSetupDlg::kIdDialog),
                     {{CPasswordSetupDlg::kIdOld, "Zz~ 9"}}, CPasswordSetupDlg::kIdOk);
        session.window->OnCommand(cmd::OptionsPassword);
        QVERIFY(session.window->Book().password.empty());
        QTRY_VERIFY(!session.window->Book().HasUnsavedChanges());
        session.Close();

        // Any question now would be cancelled, and the book not opened.
        session.Create();
        // A zero timer rejects any modal question; the open succeeding with no message shows none
        // was asked.
        QTimer cancelQuestion;
        cancelQuestion.setSingleShot(true);
        connect(&cancelQuestion, &QTimer::timeout, [] {
            if (auto* question = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                question->reject();
        });
        cancelQuestion.start(0);
        QVERIFY(session.window->OnInitDialog(session.folder.path()));
        QVERIFY(!session.window->Book().passwordRequired);
        QCOMPARE(session.Names(), (QStringList{"Alan Turing", "Grace Hopper"}));
        QVERIFY(session.prompter.messages.empty());
    }

    void passwordIsTypedInTheBooksCodePage() {
        // A Windows-1252 book whose password bytes also read as UTF-8: "Ã©" is C3 A9,
        // which is "é" in UTF-8. Only the book's own code page lets it in.
        Session session;
        {
            CContactBook book;
            QVERIFY(book.UseFile(session.Path()).ok);
            book.LoadFileTrailer();
            QVERIFY(!book.LoadGroups().IsFatal());
            book.Store().SetCodePage(CodePage::Windows1252);
            // \xe9 is é in Windows-1252, so the list shows José.
            book.Store().AddEntry(orvtest::Person("Jos\xe9"));
            // These two bytes are the stored password.
            book.password = "\xc3\xa9";
            QVERIFY(book.Save().ok);
        }
        session.Create();
        AnswerDialog(controls::ControlName(CPasswordDlg::kIdDialog),
                     {{CPasswordDlg::kIdPassword, QString::fromUtf8("Ã©")}},
                     CPasswordDlg::kIdProceed);
        QVERIFY(session.window->OnInitDialog(session.folder.path()));
        // José is listed with a trailing blank, as the entry has no last name.
        QCOMPARE(session.Names(), QStringList{QString::fromUtf8("José ")});
    }

    void postStartsTheNoteProgramBesideTheProgram() {
        Session session("usergroups.dat");
        CMainDlg& window = session.Start();
        // Post from the card is enabled with the entry selected by the quick search.
        QVERIFY(window.IsCommandEnabled(cmd::DisplayPost));
        QTest::keyClicks(static_cast<QLineEdit*>(window.Control(cmd::QuickSearch)), "gr");
        window.OnCommand(cmd::EntryPost);
        window.OnCommand(cmd::DisplayPost);
        // Both post commands start a program, and each start records the path and its argument.
        QCOMPARE(session.desktop.started.size(), std::size_t(2));
        // The program is orvpost, in the application's own folder.
        QCOMPARE(session.desktop.started[0].first,
                 QCoreApplication::applicationDirPath() + QStringLiteral("/orvpost"));
        const note::CPostFields posted =
            note::ParsePostFields(note::PostText(session.desktop.started[0].second));
        QCOMPARE(posted.Get(note::PostField::FullName), QStringLiteral("Grace Hopper"));
        QCOMPARE(posted.Get(note::PostField::GroupName), session.Groups().currentText());
        // The card's post carries the same fields as the menu's.
        QCOMPARE(note::ParsePostFields(note::PostText(session.desktop.started[1].second)), posted);
        QVERIFY(session.prompter.messages.empty());

        // Nothing selected: an emptied entry, whose full name is a blank.
        session.List().SelectRow(-1);
        window.OnCommand(cmd::EntryPost);
        QCOMPARE(note::ParsePostFields(note::PostText(session.desktop.started.back().second))
                     .Get(note::PostField::FullName),
                 QStringLiteral(" "));
    }

    // The feedback window belongs to the About box, so the user can write in it
    // while the box is up; closing the box keeps the window and its draft.
    void feedbackWindowBelongsToTheAboutBox() {
        Session session;
        CMainDlg& window = session.Start();
        {
            CSettingsKey key;
            // The SMTP server and the feedback address are written to the user's settings before
            // the About box opens.
            QCOMPARE(key.Open(CSettingsKey::CurrentUser, kOrvantaKey), 0);
            key.WriteString("SMTP", "mail.example.org");
            key.WriteString("Feedback Address", "Team <team@example.org>");
        }
        // QPointer turns null once the feedback window is deleted, which the end of the test waits
        // for.
        QPointer<CComposeDlg> feedback;
        QWidget* about = nullptr;
        QWidget* owner = nullptr;
        // The About box is modal: the zero timer presses Feedback inside it, types a draft subject
        // and accepts the box.
        QTimer::singleShot(0, [&] {
            about = QApplication::activeModalWidget();
            if (!about)
                return;
            controls::FindControl<QAbstractButton>(*about, CAboutDlg::kIdFeedback)->click();
            feedback = about->findChild<CComposeDlg*>();
            if (feedback) {
                owner = feedback->parentWidget();
                QTest::keyClicks(
                    controls::FindControl<QLineEdit>(*feedback, CComposeDlg::kIdSubject), "Draft");
            }
            static_cast<QDialog*>(about)->accept();
        });
        window.OnCommand(cmd::HelpAbout);
        QVERIFY(about);
        QVERIFY(feedback);
        // While the About box was up, the feedback window was its child.
        QCOMPARE(owner, about);
        QCOMPARE(feedback->Mode(), ComposeMode::Feedback);
        QCOMPARE(controls::FindControl<QLineEdit>(*feedback, CComposeDlg::kIdTo)->text(),
                 QString("Team <team@example.org>"));
        QVERIFY(feedback->isVisible());
        // After the box has closed, the feedback window belongs to the main window and is still
        // shown.
        QCOMPARE(feedback->parentWidget(), &window);
        QCOMPARE(controls::FindControl<QLineEdit>(*feedback, CComposeDlg::kIdSubject)->text(),
                 QString("Draft"));
        QVERIFY(session.prompter.messages.empty());
        feedback->reject();
        // Rejecting the feedback window deletes it; QTRY waits for that through the QPointer.
        QTRY_VERIFY(feedback.isNull());
    }

    void manualOpensThroughTheDesktop() {
        Session session;
        CMainDlg& window = session.Start();
        window.OnCommand(cmd::HelpManual);
        // Whether the manual exists beside the program decides between opening a local file and
        // showing one message.
        if (QFileInfo::exists(QCoreApplication::applicationDirPath() + "/manual/index.html")) {
            QCOMPARE(session.desktop.opened.size(), std::size_t(1));
            QVERIFY(session.desktop.opened[0].isLocalFile());
        } else {
            QCOMPARE(session.prompter.messages.size(), std::size_t(1));
        }
        // With the desktop set to fail, the opening fails and a message is shown.
        session.desktop.succeed = false;
        window.OnCommand(cmd::HelpManual);
        QVERIFY(session.prompter.messages.back().text.startsWith("The instruction manual"));
    }
};

QTEST_MAIN(TestMainDlg)
#include "tst_maindlg.moc"
