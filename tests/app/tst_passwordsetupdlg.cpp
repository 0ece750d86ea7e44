/*
 * Tests the password setup dialog as the main window builds it. The Setup fixture gives a contact
 * book a password, then builds the dialog with a callback that counts its calls and passes the
 * three typed texts to the book commands' ChangePassword, and shows the dialog. Each test fills
 * the three boxes and clicks a button through Answer. It then checks what the prompter showed,
 * whether the dialog closed and with which result, and what password the book now holds. The
 * old-password box and its label are expected to be enabled only when the book already had a
 * password.
 */
#include "FakePrompter.h"
#include "app/BookCommands.h"
#include "app/PasswordSetupDlg.h"
#include "controls/ControlId.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using orvtest::FakePrompter;

namespace {

// The dialog over a book's commands, as the main window opens it.
struct Setup {
    CContactBook book;
    // Declared after book so that book is already constructed when commands takes it; swapping the
    // two members would hand commands an unbuilt book.
    CBookCommands commands{book};
    FakePrompter prompter;
    // Counts the callback's calls, so a test can show that the command never ran, as the Cancel
    // test does.
    int asked = 0;
    std::unique_ptr<CPasswordSetupDlg> dialog;

    explicit Setup(const std::string& password) {
        book.password = password;
        // The first argument tells the dialog whether a password exists. The callback captures
        // this Setup, which stays valid because dialog is the last member and so is destroyed
        // first.
        dialog = std::make_unique<CPasswordSetupDlg>(
            !password.empty(),
            [this](const QString& old, const QString& typed, const QString& confirm) {
                ++asked;
                return commands.ChangePassword(old, typed, confirm);
            },
            prompter);
        dialog->show();
    }
    QLineEdit* Box(int id) const { return controls::FindControl<QLineEdit>(*dialog, id); }
    // All three boxes are set even when the old one is disabled, since setText works on a disabled
    // QLineEdit; the button defaults to OK.
    void Answer(const QString& old, const QString& typed, const QString& confirm,
                int button = CPasswordSetupDlg::kIdOk) {
        Box(CPasswordSetupDlg::kIdOld)->setText(old);
        Box(CPasswordSetupDlg::kIdNew)->setText(typed);
        Box(CPasswordSetupDlg::kIdConfirm)->setText(confirm);
        controls::FindControl<QAbstractButton>(*dialog, button)->click();
    }
};

} // namespace

class TestPasswordSetupDlg : public QObject {
    Q_OBJECT

private slots:
    // Two rows: an empty password, where the old box must be disabled, and "abc", where it must be
    // enabled.
    void boxesAreMaskedAndTheOldOneNeedsAPassword_data() {
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("none yet") << QByteArray();
        QTest::newRow("one set") << QByteArray("abc");
    }
    void boxesAreMaskedAndTheOldOneNeedsAPassword() {
        QFETCH(QByteArray, password);
        const Setup setup(password.toStdString());
        CPasswordSetupDlg& dialog = *setup.dialog;
        QCOMPARE(dialog.objectName(), QString("235"));
        QCOMPARE(dialog.windowTitle(), QString("Password Setup"));
        QVERIFY(dialog.findChild<QGroupBox*>() != nullptr);
        QCOMPARE(dialog.findChild<QGroupBox*>()->title(), QString("Password"));
        for (const int id : {CPasswordSetupDlg::kIdOld, CPasswordSetupDlg::kIdNew,
                             CPasswordSetupDlg::kIdConfirm}) {
            QLineEdit* box = setup.Box(id);
            QVERIFY2(box != nullptr, qPrintable(controls::ControlName(id)));
            QCOMPARE(box->echoMode(), QLineEdit::Password);
            QVERIFY(box->text().isEmpty());
        }
        // An empty QByteArray row gives false, matching the dialog built with !password.empty().
        const bool hasOne = !password.isEmpty();
        QCOMPARE(setup.Box(CPasswordSetupDlg::kIdOld)->isEnabled(), hasOne);
        QLabel* oldLabel = controls::FindControl<QLabel>(dialog, CPasswordSetupDlg::kIdOldLabel);
        QVERIFY(oldLabel != nullptr);
        QCOMPARE(oldLabel->text(), QString("&Old Password"));
        QCOMPARE(oldLabel->isEnabled(), hasOne);
        QStringList labels;
        // Only the old label is found by control id; the other label texts are checked by presence
        // among all labels.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            labels << label->text();
        QVERIFY(labels.contains("&New Password"));
        QVERIFY(labels.contains("&Confirm New Password"));
        QVERIFY(labels.contains("Leave New Password and Confirm New Password\n"
                                "blank to disable password protection."));
        QCOMPARE(controls::FindControl<QAbstractButton>(dialog, CPasswordSetupDlg::kIdOk)->text(),
                 QString("&OK"));
        QCOMPARE(
            controls::FindControl<QAbstractButton>(dialog, CPasswordSetupDlg::kIdCancel)->text(),
            QString("&Cancel"));
    }

    // The command's refusal is shown through the prompter and the dialog stays open
    // with what was typed; the next answer may then be taken.
    void refusalKeepsTheDialogOpen_data() {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong old") << "ABC"
                                   << "new"
                                   << "new"
                                   << "You entered wrong old password.";
        QTest::newRow("mismatch") << "abc"
                                  << "new"
                                  << "neW"
                                  << "The new and confirmed password don't match.\n\n"
                                     "Please try again.";
    }
    // Rows for the book password "abc": "ABC" is refused as a wrong old password, so the check is
    // case-sensitive; "new" against "neW" is refused as a mismatch.
    void refusalKeepsTheDialogOpen() {
        QFETCH(QString, old);
        QFETCH(QString, typed);
        QFETCH(QString, confirm);
        Setup setup("abc");
        setup.Answer(old, typed, confirm);
        QFETCH(QString, message);
        // Exactly one message, with the row's text, proves the prompter was used once per refusal.
        QCOMPARE(setup.prompter.Texts(), QStringList{message});
        QCOMPARE(setup.prompter.messages[0].caption, QString("Orvanta"));
        QVERIFY(setup.dialog->isVisible());
        // The new box still holds what was typed, so the user can correct it without retyping.
        QCOMPARE(setup.Box(CPasswordSetupDlg::kIdNew)->text(), typed);
        QCOMPARE(setup.book.password, std::string("abc"));

        // A correct second answer on the same dialog must then be accepted, which proves the
        // refusal left the dialog usable.
        setup.Answer("abc", "new", "new");
        QVERIFY(!setup.dialog->isVisible());
        QCOMPARE(setup.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(setup.book.password, std::string("new"));
        // Still one message: the accepted answer added no prompt.
        QCOMPARE(setup.prompter.messages.size(), std::size_t(1));
    }

    void okSetsOrRemovesThePassword_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("after");
        // "set" types an empty old password because the book has none; "remove" types an empty new
        // password and expects the book's password to become empty.
        QTest::newRow("set") << QByteArray() << ""
                             << "Open sesame" << QByteArray("Open sesame");
        QTest::newRow("change") << QByteArray("abc") << "abc"
                                << "xyz" << QByteArray("xyz");
        QTest::newRow("remove") << QByteArray("abc") << "abc"
                                << "" << QByteArray();
    }
    void okSetsOrRemovesThePassword() {
        QFETCH(QByteArray, before);
        QFETCH(QString, old);
        QFETCH(QString, typed);
        Setup setup(before.toStdString());
        // The confirm box gets the same text as the new box, so no row fails on a mismatch.
        setup.Answer(old, typed, typed);
        QVERIFY(setup.prompter.messages.empty());
        QCOMPARE(setup.dialog->result(), int(QDialog::Accepted));
        // QTEST compares against the row's "after" column.
        QTEST(QByteArray::fromStdString(setup.book.password), "after");
    }

    void cancelAsksNothingAndKeepsThePassword() {
        Setup setup("abc");
        // Valid texts are typed, so a changed password or a nonzero count could only come from
        // Cancel running the command.
        setup.Answer("abc", "new", "new", CPasswordSetupDlg::kIdCancel);
        QVERIFY(!setup.dialog->isVisible());
        QCOMPARE(setup.dialog->result(), int(QDialog::Rejected));
        QCOMPARE(setup.asked, 0);
        QCOMPARE(setup.book.password, std::string("abc"));
    }

    // A pasted control character would be dropped from the file but not from the
    // password in memory: the boxes never take one.
    void boxesDropControlCharacters() {
        // Braces are needed here: Setup setup(std::string()) would declare a function rather than
        // build an object.
        Setup setup{std::string()};
        // The literal is split because 'c' is a hex digit: "\x0ec" would read as one escape. The
        // tab and the 0x0E character must both be dropped, leaving "abc".
        setup.Box(CPasswordSetupDlg::kIdNew)
            ->setText("a\tb\x0e"
                      "c");
        QCOMPARE(setup.Box(CPasswordSetupDlg::kIdNew)->text(), QString("abc"));
    }
};

QTEST_MAIN(TestPasswordSetupDlg)
#include "tst_passwordsetupdlg.moc"
