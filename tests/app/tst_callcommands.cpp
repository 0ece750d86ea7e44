/*
 * Drives the main window's call commands end to end. Each test writes a small contact book into a
 * fresh session, starts the window, issues ButtonCall or DisplayCall, and checks what the
 * session's prompter recorded. A refusal must leave exactly one message with the expected text,
 * caption and icon, and no dialog open. The dialling test points the preferences at a pretend
 * modem's slave device before the window starts. It then drives the modal call dialog from a
 * zero-delay timer armed before OnCommand, so the checks after OnCommand read what that timer
 * captured while the dialog was open.
 */
#include "FakeModem.h"
#include "MainWindowSession.h"
#include "StoreBuilders.h"
#include "app/MainDlg.h"
#include "controls/CommandIds.h"
#include "controls/ControlId.h"
#include "dial/CallDlg.h"
#include "dial/CallPlan.h"
#include "display/ButtonDialog.h"
#include "settings/SettingsKey.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using orvtest::Session;

namespace {

// A book of three: one with a home number, one with a fax number only, one without
// any number.
void WriteBook(Session& session) {
    // The file is opened and its trailer and groups loaded before any entry is added; the tests
    // start the window only after Save, so it sees these three entries.
    CContactBook book;
    QVERIFY(book.UseFile(session.Path()).ok);
    book.LoadFileTrailer();
    QVERIFY(!book.LoadGroups().IsFatal());
    CEntry ada = orvtest::Person("Ada", "Lovelace");
    ada.SetHomePhone("555 0100");
    QVERIFY(book.Store().AddEntry(ada));
    CEntry fax = orvtest::Person("Fax", "Only");
    fax.SetFaxNumber("555 0150");
    QVERIFY(book.Store().AddEntry(fax));
    // The third entry has no number at all; the refused test runs both it and the fax-only entry,
    // so a fax number is shown not to count as something to call.
    QVERIFY(book.Store().AddEntry(orvtest::Person("No", "Number")));
    QVERIFY(book.Save().ok);
}

// The modem the preferences name.
void UseModem(const QByteArray& path) {
    // Writes the modem device under the current user's application key; the dialling test calls
    // this before Start, so the call dialog dials the pretend modem.
    CSettingsKey key;
    QCOMPARE(key.Open(CSettingsKey::CurrentUser, kOrvantaKey), int(CSettingsKey::Success));
    QCOMPARE(key.WriteString(dial::kModemDeviceValue, QString::fromLocal8Bit(path)),
             int(CSettingsKey::Success));
}

} // namespace

class TestCallCommands : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A machine without pseudo-terminals skips every test here rather than failing them.
        if (!orvtest::FakeModem::Available())
            QSKIP("this machine has no pseudo-terminals (/dev/pts) for the pretend modem");
    }

    // Call is offered once a name is picked: the button and the card's menu item.
    void callIsOffered() {
        Session session;
        WriteBook(session);
        CMainDlg& window = session.Start();
        // The button starts disabled with nothing selected; one selection enables the button and
        // both command ids.
        QVERIFY(!window.Control(cmd::ButtonCall)->isEnabled());
        session.SelectName("Ada");
        QVERIFY(window.Control(cmd::ButtonCall)->isEnabled());
        QVERIFY(window.IsCommandEnabled(cmd::ButtonCall));
        QVERIFY(window.IsCommandEnabled(cmd::DisplayCall));
    }

    void refused_data() {
        // An empty name leaves SelectName uncalled, so that row issues the commands with no
        // selection. It expects the information icon, while the other two rows expect the warning
        // icon.
        QTest::addColumn<QString>("name"); // empty: nothing selected
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::newRow("nothing selected") << ""
                                          << "You must select a name"
                                          << "Oops..." << int(platform::Icon::Information);
        QTest::newRow("fax number only") << "Fax"
                                         << "Phone number is not found"
                                         << "Oops..." << int(platform::Icon::Warning);
        QTest::newRow("no number") << "No"
                                   << "Phone number is not found"
                                   << "Oops..." << int(platform::Icon::Warning);
    }
    void refused() {
        QFETCH(QString, name);
        Session session;
        WriteBook(session);
        CMainDlg& window = session.Start();
        if (!name.isEmpty())
            session.SelectName(name);
        // Both ids are tried per row; clearing the messages first makes the size check count only
        // the message from this one command.
        for (const int id : {cmd::ButtonCall, cmd::DisplayCall}) {
            session.prompter.messages.clear();
            window.OnCommand(id);
            QCOMPARE(session.prompter.messages.size(), size_t(1));
            QTEST(session.prompter.messages[0].text, "text");
            QTEST(session.prompter.messages[0].caption, "caption");
            QTEST(int(session.prompter.messages[0].icon), "icon");
        }
        // A refusal opens no modal dialog, so nothing is left waiting for a click.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // An empty group's "{ EMPTY }" line has nothing to call either.
    void emptyGroup() {
        // No book is written, so the first group is empty and row 0 is its placeholder line.
        // OnSelectionChanged is called directly because SelectRow only moves the list.
        Session session;
        CMainDlg& window = session.Start();
        session.List().SelectRow(0);
        window.OnSelectionChanged();
        window.OnCommand(cmd::ButtonCall);
        QCOMPARE(session.prompter.Texts(), QStringList{"Phone number is not found"});
    }

    // The dialog opens on the selected entry and dials through the preferred modem.
    void dialsTheSelectedEntry() {
        // The modem exists before UseModem so its slave path can be written into the preferences.
        orvtest::FakeModem modem;
        Session session;
        WriteBook(session);
        UseModem(QByteArray::fromStdString(modem.SlavePath()));
        CMainDlg& window = session.Start();
        session.SelectName("Ada");
        QString shownName;
        QString status;
        bool dialled = false;
        // Runs once the modal dialog's event loop is turning. If no CCallDlg is active it returns
        // early, leaving shownName empty and dialled false, so the checks after OnCommand fail.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CCallDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            shownName = controls::FindControl<QLabel>(*dialog, CCallDlg::kIdName)->text();
            controls::FindControl<QPushButton>(*dialog, CCallDlg::kIdDial)->click();
            // Dialling must send the home number after ATDT, ended by a semicolon and a carriage
            // return.
            dialled = modem.WaitFor("ATDT555 0100;\r");
            // QTRY_COMPARE keeps the event loop running until the status matches or the wait times
            // out; only then is Talk Now clicked.
            QTRY_COMPARE(dialog->Session().Status(), QStringLiteral("Hey I am connected!"));
            controls::FindControl<QPushButton>(*dialog, CCallDlg::kIdTalkNow)->click();
            status = controls::FindControl<QLabel>(*dialog, CCallDlg::kIdStatus)->text();
        });
        window.OnCommand(cmd::ButtonCall);
        QCOMPARE(shownName, QStringLiteral("Ada Lovelace"));
        QVERIFY(dialled);
        QCOMPARE(status, QStringLiteral("Call stopped..."));
        // The modem must receive a hang-up command once the dialog has closed.
        QVERIFY(modem.WaitFor("ATH\r"));
        QVERIFY(session.prompter.messages.empty());
        // The default of -1 makes a missing Outside value fail rather than pass.
        QCOMPARE(session.profile->ReadInt(QStringLiteral("Outside"), -1), 1);
    }
};

QTEST_MAIN(TestCallCommands)
#include "tst_callcommands.moc"
