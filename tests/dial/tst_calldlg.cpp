/*
 * Tests CCallDlg, the dialog that dials one contact's phone numbers through a line service library
 * and a modem. Each test builds a CallWindow holding a profile in a temporary folder, fake
 * prompter and desktop, and the line library from ORV_LINE_PATH. Most tests add a FakeModem that
 * answers AT commands on a pseudo-terminal. The tests set controls and press Dial, Hang up or Talk
 * now. They then check the exact bytes the modem got, which buttons are enabled, what the profile
 * holds and any message box. Without a modem or without the library, the dialog must still open
 * with Dial disabled.
 */
#include "FakeDesktop.h"
#include "FakeModem.h"
#include "FakePrompter.h"
#include "controls/ControlId.h"
#include "dial/CallDlg.h"
#include "settings/Profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using controls::FindControl;
using orvtest::FakeModem;

namespace {

// The three phone fields become the number list in home, work, fax order, and the company name is
// what the dialog shows as the name.
CEntry Person() {
    using F = CEntry::Field;
    CEntry entry;
    entry.Set(F::FirstName, "Grace");
    entry.Set(F::LastName, "Hopper");
    entry.Set(F::CompanyName, "Navy Lab");
    entry.Set(F::HomePhone, "555 0100");
    entry.Set(F::WorkPhone, "555-0199");
    entry.Set(F::FaxNumber, "555 0150");
    return entry;
}

// A call dialog on Person(), with the real line service and a modem at devicePath.
struct CallWindow {
    // config comes first because profile's initialiser uses its path. dialog comes last, so it is
    // destroyed before the profile, fakes and library it refers to.
    QTemporaryDir config;
    CProfile profile{config.filePath(QStringLiteral("Orvanta.ini"))};
    orvtest::FakePrompter prompter;
    orvtest::FakeDesktop desktop;
    CLineLibrary library{QStringList{QStringLiteral(ORV_LINE_PATH)}};
    std::unique_ptr<CCallDlg> dialog;

    void Open(const QByteArray& devicePath) {
        CLineOptions options;
        options.devicePath = devicePath;
        options.replyTimeoutMs = 2000;
        options.dialTimeoutMs = 5000;
        // Each Open builds a new dialog from a fresh Person() and the given device path, replacing
        // any earlier one.
        dialog = std::make_unique<CCallDlg>(Person(), CFieldLabels(), TextCodec(CodePage::Utf8),
                                            profile, prompter, desktop, library, options);
        dialog->show();
    }
    // The dialog reaches the fake modem through the path of its pseudo-terminal's slave side.
    void Open(const FakeModem& modem) { Open(QByteArray::fromStdString(modem.SlavePath())); }

    template <typename T> T* Get(int id) const { return FindControl<T>(*dialog, id); }
    QPushButton* Button(int id) const { return Get<QPushButton>(id); }
    // Which of Dial, Talk now, Hang up and Cancel are enabled.
    QString Buttons() const {
        // Gives four characters in the order listed, '1' for enabled. kIdle "1001" means Dial and
        // Cancel are on; kCalling "0110" means Talk now and Hang up are on.
        QString shown;
        for (int id :
             {CCallDlg::kIdDial, CCallDlg::kIdTalkNow, CCallDlg::kIdHangUp, CCallDlg::kIdCancel})
            shown += Button(id)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return shown;
    }
};

const QString kIdle = QStringLiteral("1001");
const QString kCalling = QStringLiteral("0110");

} // namespace

class TestCallDlg : public QObject {
    Q_OBJECT

private slots:
    // Every test except withoutModem, failedDialKeepsSettings and withoutLineService needs a
    // FakeModem, but this check skips the whole class.
    void initTestCase() {
        if (!orvtest::FakeModem::Available())
            QSKIP("this machine has no pseudo-terminals (/dev/pts) for the pretend modem");
    }

    void opensWithItsDefaults() {
        FakeModem modem;
        CallWindow window;
        window.Open(modem);
        CCallDlg& dialog = *window.dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Make a call"));
        QCOMPARE(dialog.objectName(), controls::ControlName(CCallDlg::kIdDialog));
        QCOMPARE(window.Get<QLabel>(CCallDlg::kIdName)->text(), QStringLiteral("Navy Lab"));
        QComboBox* numbers = window.Get<QComboBox>(CCallDlg::kIdNumbers);
        QCOMPARE(numbers->count(), 3);
        QCOMPARE(numbers->itemText(0), QStringLiteral("(Home:) 555 0100"));
        QCOMPARE(numbers->itemText(1), QStringLiteral("(Work:) 555-0199"));
        QCOMPARE(numbers->itemText(2), QStringLiteral("(Fax:) 555 0150"));
        QCOMPARE(numbers->currentIndex(), 0);
        QVERIFY(window.Get<QRadioButton>(CCallDlg::kIdTone)->isChecked());
        QVERIFY(!window.Get<QRadioButton>(CCallDlg::kIdPulse)->isChecked());
        QVERIFY(!window.Get<QCheckBox>(CCallDlg::kIdOutsideTick)->isChecked());
        QLineEdit* outside = window.Get<QLineEdit>(CCallDlg::kIdOutside);
        QCOMPARE(outside->text(), QStringLiteral("1"));
        QVERIFY(!outside->isEnabled());
        QVERIFY(!window.Get<QCheckBox>(CCallDlg::kIdWaitingTick)->isChecked());
        QComboBox* codes = window.Get<QComboBox>(CCallDlg::kIdWaitingCodes);
        QCOMPARE(codes->count(), 3);
        QCOMPARE(codes->itemText(0), QStringLiteral("*70,"));
        // The code list has three entries with none chosen, and it starts disabled like the
        // outside-line box until its tick box is ticked.
        QCOMPARE(codes->currentIndex(), -1);
        QVERIFY(!codes->isEnabled());
        QCOMPARE(window.Buttons(), kIdle);
        // Cancel, not Dial, is the default button, so Enter does not start a call.
        QVERIFY(window.Button(CCallDlg::kIdCancel)->isDefault());
        QVERIFY(window.Button(CCallDlg::kIdPhoneApp)->isHidden());
        QVERIFY(window.prompter.messages.empty());
        QCOMPARE(modem.CommandCount(), 0); // nothing is said to the modem before Dial
    }

    void outsideLineFromProfile() {
        FakeModem modem;
        CallWindow window;
        // Profile values are read when the dialog opens, so they are written before Open.
        window.profile.WriteInt(QStringLiteral("OutsideTick"), 1);
        window.profile.WriteInt(QStringLiteral("Outside"), 81);
        window.Open(modem);
        QVERIFY(window.Get<QCheckBox>(CCallDlg::kIdOutsideTick)->isChecked());
        QLineEdit* outside = window.Get<QLineEdit>(CCallDlg::kIdOutside);
        QVERIFY(outside->isEnabled());
        QCOMPARE(outside->text(), QStringLiteral("81"));
        // Unticking is stored at once, call or not.
        QTest::mouseClick(window.Get<QCheckBox>(CCallDlg::kIdOutsideTick), Qt::LeftButton);
        QVERIFY(!outside->isEnabled());
        // The tick state is written as soon as the box is clicked, with no dial needed.
        QCOMPARE(window.profile.ReadInt(QStringLiteral("OutsideTick"), -1), 0);
    }

    // What the controls say becomes the dial string the modem gets.
    void dialStrings_data() {
        QTest::addColumn<bool>("pulse");
        QTest::addColumn<int>("code");        // index in the list, -1 none
        QTest::addColumn<QString>("typed");   // typed over the list's edit part
        QTest::addColumn<QString>("outside"); // empty: box not ticked
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("sent");
        // The dial string is "ATD", then T for tone or P for pulse, the chosen code, the outside
        // line, the number, and ";\r". The first row builds "ATDT" + "*70," + "9" + "555 0100" +
        // ";\r".
        QTest::newRow("tone, code and outside line") << false << 0 << ""
                                                     << "9" << 0 << "ATDT*70,9555 0100;\r";
        QTest::newRow("pulse alone") << true << -1 << ""
                                     << "" << 0 << "ATDP555 0100;\r";
        QTest::newRow("two-digit outside line") << false << 2 << ""
                                                << "81" << 0 << "ATDT70#,81555 0100;\r";
        QTest::newRow("call waiting without a code") << false << -1 << ""
                                                     << "" << 0 << "ATDT555 0100;\r";
        QTest::newRow("code typed, not chosen") << false << -1 << "*99,"
                                                << "" << 0 << "ATDT555 0100;\r";
        QTest::newRow("work number") << false << -1 << ""
                                     << "" << 1 << "ATDT555-0199;\r";
    }
    void dialStrings() {
        QFETCH(bool, pulse);
        QFETCH(int, code);
        QFETCH(QString, typed);
        QFETCH(QString, outside);
        QFETCH(int, number);
        QFETCH(QString, sent);
        FakeModem modem;
        CallWindow window;
        window.Open(modem);
        if (pulse)
            QTest::mouseClick(window.Get<QRadioButton>(CCallDlg::kIdPulse), Qt::LeftButton);
        // The waiting box is ticked only when a code is chosen or typed. A code typed over the
        // list without being chosen is left out of the dial string.
        if (code >= 0 || !typed.isEmpty()) {
            QTest::mouseClick(window.Get<QCheckBox>(CCallDlg::kIdWaitingTick), Qt::LeftButton);
            QComboBox* codes = window.Get<QComboBox>(CCallDlg::kIdWaitingCodes);
            QVERIFY(codes->isEnabled());
            if (code >= 0)
                codes->setCurrentIndex(code);
            if (!typed.isEmpty())
                codes->setEditText(typed);
        }
        if (!outside.isEmpty()) {
            QTest::mouseClick(window.Get<QCheckBox>(CCallDlg::kIdOutsideTick), Qt::LeftButton);
            window.Get<QLineEdit>(CCallDlg::kIdOutside)->setText(outside);
        }
        window.Get<QComboBox>(CCallDlg::kIdNumbers)->setCurrentIndex(number);
        QTest::mouseClick(window.Button(CCallDlg::kIdDial), Qt::LeftButton);
        QCOMPARE(window.Buttons(), kCalling);
        QVERIFY(modem.WaitFor(sent.toStdString()));
        // The modem must have got exactly "ATZ\r" and then "ATE0V1X4\r" before the dial string,
        // and nothing else.
        QCOMPARE(modem.Received(), "ATZ\rATE0V1X4\r" + sent.toStdString());
        // A successful dial stores Outside even when the box is unticked, and then it stores the
        // default 1.
        QCOMPARE(window.profile.ReadInt(QStringLiteral("Outside"), -1),
                 outside.isEmpty() ? 1 : outside.toInt());
        QVERIFY(window.prompter.messages.empty());
        // Hanging up ends the call before the window, and then the modem declared earlier, are
        // destroyed.
        QTest::mouseClick(window.Button(CCallDlg::kIdHangUp), Qt::LeftButton);
    }

    // Not a whole number: the framework's message, then the number before is dialled.
    void outsideLineNotANumber() {
        FakeModem modem;
        CallWindow window;
        window.profile.WriteInt(QStringLiteral("OutsideTick"), 1);
        window.Open(modem);
        window.Get<QLineEdit>(CCallDlg::kIdOutside)->setText(QStringLiteral("9a"));
        QTest::mouseClick(window.Button(CCallDlg::kIdDial), Qt::LeftButton);
        // "9a" draws the integer warning, yet the dial goes ahead with the last good value 1, as
        // "ATDT1555 0100;\r" shows, and 1 stays stored.
        QCOMPARE(window.prompter.Texts(), QStringList{"Please enter an integer."});
        QVERIFY(modem.WaitFor("ATDT1555 0100;\r"));
        QCOMPARE(window.profile.ReadInt(QStringLiteral("Outside"), -1), 1);
        QCOMPARE(window.Buttons(), kCalling);
        QTest::mouseClick(window.Button(CCallDlg::kIdHangUp), Qt::LeftButton);
    }

    // A dial that does not get through changes no setting and no button.
    void failedDialKeepsSettings() {
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("modem")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        CallWindow window;
        // Unlike withoutModem, this path exists, but it is an empty ordinary file rather than a
        // modem. Dialling fails and the prompter shows "ERROR".
        window.Open(QFile::encodeName(file.fileName()));
        window.Get<QLineEdit>(CCallDlg::kIdOutside)->setText(QStringLiteral("7"));
        QTest::mouseClick(window.Button(CCallDlg::kIdDial), Qt::LeftButton);
        QCOMPARE(window.prompter.Texts(), QStringList{"ERROR"});
        QCOMPARE(window.Buttons(), kIdle);
        // The "7" in the outside box is not stored because the dial failed.
        QVERIFY(!window.profile.Contains(QStringLiteral("Outside")));
    }

    void hangUpThenTalkNow() {
        FakeModem modem;
        CallWindow window;
        window.Open(modem);
        QTest::mouseClick(window.Button(CCallDlg::kIdDial), Qt::LeftButton);
        // QTRY_COMPARE polls because the connection is reported later through the event loop.
        QTRY_COMPARE(window.dialog->Session().Status(), QStringLiteral("Hey I am connected!"));
        QCOMPARE(window.Get<QLabel>(CCallDlg::kIdStatus)->text(),
                 QStringLiteral("Hey I am connected!"));
        // While the call is up the dialog does not close by Escape.
        window.dialog->reject();
        // reject() is what Escape calls; while the call is up, the dialog must stay open.
        QVERIFY(window.dialog->isVisible());

        QTest::mouseClick(window.Button(CCallDlg::kIdHangUp), Qt::LeftButton);
        QCOMPARE(window.Buttons(), kIdle);
        QVERIFY(window.dialog->isVisible());
        QVERIFY(modem.WaitFor("ATH\r"));
        // What the service still says about the ended call does not hide its end.
        window.dialog->Session().OnLineEvent({0, ReplyMessage, 0, 1, 0, 0});
        QCOMPARE(window.Get<QLabel>(CCallDlg::kIdStatus)->text(),
                 QStringLiteral("Call stopped..."));

        QTest::mouseClick(window.Button(CCallDlg::kIdDial), Qt::LeftButton);
        QTRY_COMPARE(window.dialog->Session().Status(), QStringLiteral("Hey I am connected!"));
        QTest::mouseClick(window.Button(CCallDlg::kIdTalkNow), Qt::LeftButton);
        // Talk now closes the dialog as accepted, and the status still ends at "Call stopped...".
        QVERIFY(!window.dialog->isVisible());
        QCOMPARE(window.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(window.Get<QLabel>(CCallDlg::kIdStatus)->text(),
                 QStringLiteral("Call stopped..."));
    }

    // Busy: the reason in a box, and the dialog is ready to dial again.
    void busyNumber() {
        FakeModem modem;
        // The fake modem replies "BUSY" to the dial command.
        modem.Answer("ATD", "BUSY");
        CallWindow window;
        window.Open(modem);
        QTest::mouseClick(window.Button(CCallDlg::kIdDial), Qt::LeftButton);
        // Polls until the busy reply is handled and the buttons are back to idle.
        QTRY_COMPARE(window.Buttons(), kIdle);
        QCOMPARE(window.prompter.Texts(), QStringList{"Line busy, shutting down..."});
    }

    // No modem: said at once; nothing can be dialled, the number can go elsewhere.
    void withoutModem_data() {
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("status");
        QTest::newRow("phone application")
            << true << "The number was handed to the phone application.";
        QTest::newRow("none installed") << false << "No phone application took the number.";
    }
    void withoutModem() {
        QFETCH(bool, taken);
        QTemporaryDir folder;
        CallWindow window;
        window.desktop.succeed = taken;
        // The path names a file that does not exist in an empty folder, so no modem is found and
        // the status says so at once.
        window.Open(QFile::encodeName(folder.filePath(QStringLiteral("ttyACM0"))));
        QLabel* status = window.Get<QLabel>(CCallDlg::kIdStatus);
        QVERIFY(status->text().startsWith(QStringLiteral("No modem was found.")));
        QVERIFY(!window.Button(CCallDlg::kIdDial)->isEnabled());
        QPushButton* phone = window.Button(CCallDlg::kIdPhoneApp);
        QVERIFY(phone->isVisible());
        // The tel: URL takes the selected number as listed: index 1 gives "tel:555-0199".
        window.Get<QComboBox>(CCallDlg::kIdNumbers)->setCurrentIndex(1);
        QTest::mouseClick(phone, Qt::LeftButton);
        QCOMPARE(window.desktop.opened.size(), size_t(1));
        QCOMPARE(window.desktop.opened[0], QUrl(QStringLiteral("tel:555-0199")));
        // Whether the desktop accepts the URL decides the status text, and neither case shows a
        // message box.
        QTEST(status->text(), "status");
        QVERIFY(window.prompter.messages.empty());
    }

    void withoutLineService() {
        QTemporaryDir folder;
        CallWindow window;
        // The library path names a file that does not exist in the temporary folder.
        CLineLibrary missing(QStringList{folder.filePath(QStringLiteral("orvline.so"))});
        CLineOptions options;
        // Built directly with default options instead of through Open. Declared after window, it
        // is destroyed before the profile and fakes it uses.
        CCallDlg dialog(Person(), CFieldLabels(), TextCodec(CodePage::Utf8), window.profile,
                        window.prompter, window.desktop, missing, options);
        // The status names the missing library file, Dial stays disabled, and no message box
        // appears.
        QVERIFY(FindControl<QLabel>(dialog, CCallDlg::kIdStatus)
                    ->text()
                    .contains(QStringLiteral("orvline.so could not be loaded")));
        QVERIFY(!FindControl<QPushButton>(dialog, CCallDlg::kIdDial)->isEnabled());
        QVERIFY(window.prompter.messages.empty());
    }
};

QTEST_MAIN(TestCallDlg)
#include "tst_calldlg.moc"
