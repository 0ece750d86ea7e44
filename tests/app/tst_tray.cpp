/*
 * Qt Test cases for the main window's notification-area icon: the menu it offers, moving the
 * window into it on minimise or at start, bringing the window back, and running settings and exit
 * from it. Each case builds a Session from the shared harness, whose fake tray (session.tray)
 * takes a notificationArea flag, logs show and hide calls, and lets the test choose menu items or
 * double-click, while session.prompter records messages. Modal dialogs opened during a case are
 * answered by zero-interval timers that fire inside the dialog's own event loop, so they must be
 * set up before the call that opens the dialog.
 */
#include "FakeTray.h"
#include "MainWindowSession.h"
#include "TestFiles.h"
#include "app/MainDlg.h"
#include "app/MainMenu.h"
#include "app/PasswordDlg.h"
#include "controls/ColorPickerButton.h"
#include "controls/CommandIds.h"
#include "controls/ControlId.h"
#include "platform/QtTray.h"
#include "settings/Preferences.h"
#include "settings/Profile.h"
#include "settings/SettingsDlg.h"
#include "settings/SettingsKey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

using orvtest::DataPath;
using orvtest::ReadBytes;
using orvtest::Session;

namespace {

// The exact text the prompter records when saving a read-only book fails; minimize and
// exitFromTheTray expect it.
const QString kReadOnly = "File is set to Read-only, can't write the file.\nSave Failed.";

// Writes a DWORD under the program's current-user settings key. A failing QCOMPARE here only
// returns from this helper, but the failure is still recorded against the running test.
void StorePreference(const QString& name, std::uint32_t value) {
    CSettingsKey key;
    QCOMPARE(key.Open(CSettingsKey::CurrentUser, kOrvantaKey), 0);
    QCOMPARE(key.WriteDword(name, value), 0);
}

// A session whose settings ask for a start in the tray, on a desktop with or without a
// notification area.
struct TraySession : Session {
    // The preference is stored in the constructor, so it is in place before the test calls Start
    // or Create. The default of 1 asks for a start in the tray, and startInTray shows that any
    // nonzero value does the same.
    TraySession(const QString& dataFile, bool notificationArea, std::uint32_t minimize = 1)
        : Session(dataFile) {
        tray.notificationArea = notificationArea;
        StorePreference("Minimize", minimize);
    }
};

// Answers the password question each time it is the active modal dialog: each text in
// turn, then Cancel. Any other modal dialog is cancelled, so that nothing hangs.
class PasswordAnswers : public QObject {
public:
    // An interval of 0 makes the timer fire on every pass of whatever event loop is running,
    // including a modal dialog's own loop. The object must therefore exist before the call that
    // opens the dialog, and destroying it stops the answering.
    explicit PasswordAnswers(QStringList typed) : typed_(std::move(typed)) {
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
        timer_.start();
    }
    bool Asked() const { return asked_; }

private:
    // Each tick does at most one thing. Texts are used front first, one for each tick on which the
    // password dialog is active, and once they run out Cancel is clicked.
    void Step() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        // Dialogs are recognised by object name, which is built from the control id. Any other
        // modal dialog is rejected rather than left to block the test.
        if (dialog->objectName() != controls::ControlName(CPasswordDlg::kIdDialog)) {
            dialog->reject();
            return;
        }
        // This is set before answering, so it records that the question came even when the answer
        // is Cancel.
        asked_ = true;
        if (typed_.isEmpty()) {
            controls::FindControl<QAbstractButton>(*dialog, CPasswordDlg::kIdCancel)->click();
            return;
        }
        controls::FindControl<QLineEdit>(*dialog, CPasswordDlg::kIdPassword)
            ->setText(typed_.takeFirst());
        controls::FindControl<QAbstractButton>(*dialog, CPasswordDlg::kIdProceed)->click();
    }

    QStringList typed_;
    QTimer timer_;
    bool asked_ = false;
};

// Does what the user does in the settings dialog once it is the active modal dialog.
void InSettings(std::function<void(CSettingsDlg&)> act) {
    // The timer has no parent and is kept only on the heap. It removes itself on the first tick
    // that finds a CSettingsDlg active, so act runs once.
    auto* timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        auto* dialog = qobject_cast<CSettingsDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        // deleteLater defers deletion to the event loop, so the timer and the lambda it owns stay
        // valid while act runs. Stopping before act matters because act may spin event loops
        // (Minimize calls processEvents), which could fire the timer again and run act twice.
        timer->deleteLater();
        timer->stop();
        act(*dialog);
    });
    timer->start();
}

// Minimises the window as its title bar button does, then lets the window react.
void Minimize(CMainDlg& window) {
    // ORs the minimised flag into the current state instead of replacing it, so a maximised window
    // keeps its maximised bit; showFromTray relies on this to check that the window comes back
    // maximised.
    window.setWindowState(window.windowState() | Qt::WindowMinimized);
    // Delivers the pending state-change event, so the window has reacted before the caller checks
    // it.
    QCoreApplication::processEvents();
}

} // namespace

// Each private slot is one test case, and each slot ending in _data supplies the rows for the slot
// of the same name.
class TestTray : public QObject {
    Q_OBJECT

private slots:
    // The fake tray keeps the menu it was given. Entries with id 0 and empty text are separators,
    // no entry has a submenu, Show is the default item, and all three commands start enabled.
    void menuItemsOrderAndDefault() {
        Session session;
        session.Start();
        const std::vector<CMenuItem>& menu = session.tray.menu;
        const QList<QPair<int, QString>> expected = {{cmd::TrayShow, "&Show Orvanta"},
                                                     {0, ""},
                                                     {cmd::TraySettings, "S&ettings..."},
                                                     {0, ""},
                                                     {cmd::TrayExit, "&Exit"}};
        QCOMPARE(menu.size(), std::size_t(expected.size()));
        for (std::size_t i = 0; i < menu.size(); ++i) {
            QCOMPARE(menu[i].id, expected[int(i)].first);
            QCOMPARE(menu[i].text, expected[int(i)].second);
            QVERIFY(menu[i].children.empty());
        }
        QCOMPARE(session.tray.defaultItem, int(cmd::TrayShow));
        for (const int id : {cmd::TrayShow, cmd::TraySettings, cmd::TrayExit})
            QVERIFY(session.window->IsCommandEnabled(id));
    }

    // The real icon builds that menu with the program's menu builder.
    void qtTrayBuildsTheMenu() {
        // Uses the real platform::QtTray rather than the fake. SetMenu takes the items, the
        // default id, and two callbacks: one runs a chosen command and the other answers whether
        // an id is enabled.
        platform::QtTray tray;
        QList<int> run;
        tray.SetMenu(TrayMenu(), cmd::TrayShow,
                     {[&run](int id) { run << id; }, [](int id) { return id != cmd::TrayExit; }});
        QMenu* menu = tray.Menu();
        QVERIFY(menu != nullptr);
        QCOMPARE(tray.Icon().contextMenu(), menu);
        // The menu is named after the tray menu's command id. Each action carries an object name
        // in the cmdN form, and its id is also stored in the commandId property.
        QCOMPARE(menu->objectName(), QString::number(cmd::MenuTray));
        QCOMPARE(tray.Icon().toolTip(), QString("Orvanta"));
        QVERIFY(!tray.Icon().icon().isNull());
        const QList<QAction*> actions = menu->actions();
        QCOMPARE(actions.size(), 5);
        QCOMPARE(actions[0]->objectName(), QString("cmd32777"));
        QCOMPARE(actions[0]->text(), QString("&Show Orvanta"));
        QVERIFY(actions[1]->isSeparator());
        QCOMPARE(actions[2]->objectName(), QString("cmd32779"));
        QVERIFY(actions[3]->isSeparator());
        QCOMPARE(actions[4]->objectName(), QString("cmd32778"));
        QCOMPARE(actions[4]->property("commandId").toInt(), int(cmd::TrayExit));
        // The default item is both the menu's default action and shown in bold; the others are not
        // bold.
        QCOMPARE(menu->defaultAction(), actions[0]);
        QVERIFY(actions[0]->font().bold());
        QVERIFY(!actions[2]->font().bold());

        // A triggered action and a double click both go through the run callback, while a single
        // click runs nothing. So run holds exactly Settings, then Show.
        actions[2]->trigger();
        emit tray.Icon().activated(QSystemTrayIcon::DoubleClick);
        emit tray.Icon().activated(QSystemTrayIcon::Trigger); // a single click opens nothing
        QCOMPARE(run, (QList<int>{cmd::TraySettings, cmd::TrayShow}));
        // Enabled states are asked of the callback only when the menu is about to show, and this
        // callback refuses Exit.
        emit menu->aboutToShow();
        QVERIFY(!actions[4]->isEnabled());
        // Setting up the menu does not show the icon.
        QVERIFY(!tray.IsIconShown());
    }

    // notificationArea says whether the desktop has one, readOnly whether the book file can be
    // written, inTray is the expected outcome, and messages are the prompter texts expected.
    void minimize_data() {
        QTest::addColumn<bool>("notificationArea");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("inTray");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("to the tray") << true << false << true << QStringList{};
        // The window hides all the same; the failure is told.
        QTest::newRow("to the tray, save fails") << true << true << true << QStringList{kReadOnly};
        QTest::newRow("no notification area") << false << false << false << QStringList{};
    }
    void minimize() {
        QFETCH(bool, notificationArea);
        QFETCH(bool, readOnly);
        QFETCH(bool, inTray);
        Session session("usergroups.dat");
        session.tray.notificationArea = notificationArea;
        CMainDlg& window = session.Start();
        // The file at start differs from usergroups-saved.dat, so a match afterwards proves that a
        // save took place.
        const std::string before = ReadBytes(session.Path());
        QVERIFY(before != ReadBytes(DataPath("usergroups-saved.dat")));
        if (readOnly)
            orvtest::MakeReadOnly(session.Path());

        Minimize(window);
        QCOMPARE(window.isVisible(), !inTray);
        QCOMPARE(window.InTray(), inTray);
        QCOMPARE(session.tray.IsIconShown(), inTray);
        QTEST(session.prompter.Texts(), "messages");
        // A move to the tray saves the book in full at once.
        const bool saved = inTray && !readOnly;
        QCOMPARE(ReadBytes(session.Path()),
                 saved ? ReadBytes(DataPath("usergroups-saved.dat")) : before);
        if (!inTray)
            QVERIFY(window.isMinimized());
        orvtest::MakeWritable(session.Path());
    }

    // A dialog open over the window keeps it out of the tray: it would be left behind.
    void minimizeUnderADialogStaysAnOrdinaryMinimize() {
        Session session("usergroups.dat");
        session.tray.notificationArea = true;
        CMainDlg& window = session.Start();
        // Starts true, so the check below also fails if the callback never ran.
        bool inTray = true;
        InSettings([&window, &inTray](CSettingsDlg& dialog) {
            Minimize(window);
            inTray = window.InTray();
            dialog.reject();
        });
        // Opens the settings dialog modally. The InSettings callback runs inside its loop,
        // minimises, records InTray, then rejects, which lets OnCommand return.
        window.OnCommand(cmd::OptionsSettings);
        QVERIFY(!inTray);
        QVERIFY(window.isVisible());
        QVERIFY(!session.tray.IsIconShown());
    }

    void startInTray_data() {
        QTest::addColumn<bool>("notificationArea");
        QTest::addColumn<quint32>("minimize");
        QTest::addColumn<bool>("inTray");
        // Any nonzero Minimize value asks for the tray, but only with a notification area does the
        // window start there.
        QTest::newRow("asked for") << true << 1u << true;
        QTest::newRow("any number but 0") << true << 2u << true;
        QTest::newRow("not asked for") << true << 0u << false;
        QTest::newRow("no notification area") << false << 1u << false;
    }
    void startInTray() {
        QFETCH(bool, notificationArea);
        QFETCH(quint32, minimize);
        QFETCH(bool, inTray);
        TraySession session("usergroups.dat", notificationArea, minimize);
        const std::string before = ReadBytes(session.Path());
        CMainDlg& window = session.Start();
        QCOMPARE(window.isVisible(), !inTray);
        QCOMPARE(window.InTray(), inTray);
        // The fake tray logs a single show when the window starts in the tray, and nothing
        // otherwise.
        QCOMPARE(session.tray.calls, inTray ? QStringList{"show"} : QStringList{});
        // The book is read in all the same, and nothing is written.
        QCOMPARE(session.Names(), (QStringList{"Alan Turing", "Grace Hopper"}));
        QCOMPARE(ReadBytes(session.Path()), before);
        QVERIFY(session.prompter.messages.empty());
    }

    void showFromTray_data() {
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("maximized");
        // Names for the how column. The test compares how with 0 and 1, which are Menu and
        // DoubleClick, and treats any other value as a second start.
        enum { Menu, DoubleClick, SecondStart };
        QTest::newRow("menu") << int(Menu) << false;
        QTest::newRow("double click") << int(DoubleClick) << false;
        QTest::newRow("second start") << int(SecondStart) << false;
        QTest::newRow("menu, maximized before") << int(Menu) << true;
    }
    void showFromTray() {
        QFETCH(int, how);
        QFETCH(bool, maximized);
        Session session("usergroups.dat");
        session.tray.notificationArea = true;
        CMainDlg& window = session.Start();
        if (maximized)
            window.setWindowState(Qt::WindowMaximized);
        Minimize(window);
        QVERIFY(window.InTray());

        if (how == 0)
            QVERIFY(session.tray.Choose(cmd::TrayShow));
        else if (how == 1)
            QVERIFY(session.tray.DoubleClick());
        else
            window.BringToFront();
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        QCOMPARE(window.isMaximized(), maximized);
        QVERIFY(!window.InTray());
        // show comes from the minimise and hide from coming back.
        QCOMPARE(session.tray.calls, (QStringList{"show", "hide"}));
        // Coming back writes the Maximized profile value as 1 or 0. The default of -1 would show
        // that it was never written.
        QCOMPARE(session.profile->ReadInt("Maximized", -1), maximized ? 1 : 0);

        // And down again, as often as the user likes.
        Minimize(window);
        QVERIFY(!window.isVisible());
        QVERIFY(session.tray.IsIconShown());
    }

    // trailer.dat's password is "abc".
    void startInTrayWithPassword_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("secondStart");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("messages");
        // typed holds the answers given one by one, secondStart chooses BringToFront over the
        // tray's Show, opens says whether the book ends up unlocked, and messages are the prompter
        // texts expected.
        QTest::newRow("right") << QStringList{"abc"} << false << true << QStringList{};
        QTest::newRow("right, second start") << QStringList{"abc"} << true << true << QStringList{};
        QTest::newRow("three wrong") << QStringList{"a", "ab", "abcd"} << false << false
                                     << QStringList{"Wrong password. Access denied."};
        QTest::newRow("cancel") << QStringList{} << false << false << QStringList{};
    }
    void startInTrayWithPassword() {
        QFETCH(QStringList, typed);
        QFETCH(bool, secondStart);
        QFETCH(bool, opens);
        TraySession session("trailer.dat", true);
        const std::string before = ReadBytes(session.Path());
        // Create builds the window without starting it, so OnInitDialog and ShowAtStart are called
        // by hand. During that start, a PasswordAnswers with no texts would cancel any password
        // question and set Asked.
        CMainDlg& window = session.Create();
        // Counts finished signals to tell whether the dialog ended.
        QSignalSpy finished(&window, &QDialog::finished);
        {
            const PasswordAnswers nothingAsked({});
            QVERIFY(window.OnInitDialog(session.folder.path()));
            window.ShowAtStart();
            // With a notification area, the password question waits until the window is to be
            // shown, and the book stays locked in the tray.
            QVERIFY(!nothingAsked.Asked());
        }
        QVERIFY(!window.isVisible());
        QVERIFY(session.tray.IsIconShown());
        QVERIFY(window.Book().passwordRequired);

        // Created before the call that asks, because the question is modal and is answered from
        // inside its loop.
        const PasswordAnswers answers(typed);
        if (secondStart)
            window.BringToFront();
        else
            QVERIFY(session.tray.Choose(cmd::TrayShow));
        QVERIFY(answers.Asked());
        QTEST(session.prompter.Texts(), "messages");
        QCOMPARE(window.isVisible(), opens);
        QVERIFY(!session.tray.IsIconShown());
        // passwordRequired clears only when the right password opened the book.
        QCOMPARE(window.Book().passwordRequired, !opens);
        if (opens) {
            QCOMPARE(session.Names(), QStringList{"Ada Lovelace"});
            QVERIFY(finished.isEmpty());
        } else {
            // The program ends unseen, and nothing is saved.
            QCOMPARE(finished.size(), 1);
            QCOMPARE(window.result(), int(QDialog::Rejected));
            // Closed before comparing bytes, so any write made on closing would show up.
            session.Close();
            QCOMPARE(ReadBytes(session.Path()), before);
        }
    }

    // Without a notification area nothing waits: the question comes before the window.
    void passwordAtStartWithoutNotificationArea() {
        TraySession session("trailer.dat", false);
        // Set up before Start, because here the question comes during Start itself.
        const PasswordAnswers answers({"abc"});
        CMainDlg& window = session.Start();
        QVERIFY(answers.Asked());
        QVERIFY(window.isVisible());
        QVERIFY(!window.Book().passwordRequired);
        // No show or hide reaches the fake tray at all.
        QVERIFY(session.tray.calls.isEmpty());
    }

    void settingsFromTheTray() {
        TraySession session("usergroups.dat", true);
        CMainDlg& window = session.Start();
        QVERIFY(window.InTray());
        bool refused = false;
        // Runs inside the modal settings dialog, where every tray Choose must return false;
        // refused is true only if all three were turned down.
        InSettings([&session, &refused](CSettingsDlg& dialog) {
            // The open dialog is answered before the icon offers anything else.
            refused = !session.tray.Choose(cmd::TrayShow) &&
                      !session.tray.Choose(cmd::TraySettings) &&
                      !session.tray.Choose(cmd::TrayExit);
            // The colour is set through the dialog's button and accepted. Both the window's
            // preferences and those read back by LoadPreferences must then hold it.
            dialog.ColourButton(CSettingsDlg::kIdBackground)->SetColor(0x102030);
            dialog.accept();
        });
        // Choose returns true when the command was taken. Here it opens the settings dialog and
        // returns after the callback accepts it.
        QVERIFY(session.tray.Choose(cmd::TraySettings));
        QVERIFY(refused);
        QCOMPARE(window.Preferences().background, 0x102030u);
        QCOMPARE(LoadPreferences().background, 0x102030u);
        // Still in the tray.
        QVERIFY(!window.isVisible());
        QVERIFY(session.tray.IsIconShown());
    }

    void exitFromTheTray() {
        TraySession session("usergroups.dat", true);
        CMainDlg& window = session.Start();
        QSignalSpy finished(&window, &QDialog::finished);
        // The first Exit meets a read-only file: the save fails, its message is shown, and the
        // program stays in the tray without finishing.
        orvtest::MakeReadOnly(session.Path());
        QVERIFY(session.tray.Choose(cmd::TrayExit));
        QCOMPARE(session.prompter.Texts(), QStringList{kReadOnly});
        QVERIFY(finished.isEmpty());
        QVERIFY(window.InTray());
        QVERIFY(session.tray.IsIconShown());

        orvtest::MakeWritable(session.Path());
        // Once the file is writable again, Exit saves the book in full, finishes with Rejected and
        // removes the icon.
        QVERIFY(session.tray.Choose(cmd::TrayExit));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(window.result(), int(QDialog::Rejected));
        QVERIFY(!session.tray.IsIconShown());
        QCOMPARE(ReadBytes(session.Path()), ReadBytes(DataPath("usergroups-saved.dat")));
        // Only the first attempt's message is recorded; the successful exit adds none.
        QCOMPARE(session.prompter.messages.size(), std::size_t(1));
    }

    // However the window ends, the icon goes with it.
    void endingTheWindowRemovesTheIcon() {
        TraySession session("usergroups.dat", true);
        session.Start();
        QVERIFY(session.tray.IsIconShown());
        // Closing the session ends the window without the tray's Exit, and the icon is still
        // hidden; the fake records show, then hide.
        session.Close();
        QVERIFY(!session.tray.IsIconShown());
        QCOMPARE(session.tray.calls, (QStringList{"show", "hide"}));
    }
};

// QTEST_MAIN provides main, which creates the application object and runs every test slot. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestTray)
#include "tst_tray.moc"
