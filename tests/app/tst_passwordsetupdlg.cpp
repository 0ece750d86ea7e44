#include "FakePrompter.h"
#include "app/BookCommands.h"
#include "app/PasswordSetupDlg.h"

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
    CBookCommands commands{book};
    FakePrompter prompter;
    int asked = 0;
    std::unique_ptr<CPasswordSetupDlg> dialog;

    explicit Setup(const std::string& password) {
        book.password = password;
        dialog = std::make_unique<CPasswordSetupDlg>(
            !password.empty(),
            [this](const QString& old, const QString& typed, const QString& confirm) {
                ++asked;
                return commands.ChangePassword(old, typed, confirm);
            },
            prompter);
        dialog->show();
    }
    QLineEdit* Box(const char* id) const { return dialog->findChild<QLineEdit*>(id); }
    void Answer(const QString& old, const QString& typed, const QString& confirm,
                const char* button = "1") {
        Box("1094")->setText(old);
        Box("1090")->setText(typed);
        Box("1092")->setText(confirm);
        dialog->findChild<QAbstractButton*>(button)->click();
    }
};

} // namespace

class TestPasswordSetupDlg : public QObject {
    Q_OBJECT

private slots:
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
        for (const char* id : {"1094", "1090", "1092"}) {
            QLineEdit* box = setup.Box(id);
            QVERIFY2(box != nullptr, id);
            QCOMPARE(box->echoMode(), QLineEdit::Password);
            QVERIFY(box->text().isEmpty());
        }
        const bool hasOne = !password.isEmpty();
        QCOMPARE(setup.Box("1094")->isEnabled(), hasOne);
        QLabel* oldLabel = dialog.findChild<QLabel*>("1120");
        QVERIFY(oldLabel != nullptr);
        QCOMPARE(oldLabel->text(), QString("&Old Password"));
        QCOMPARE(oldLabel->isEnabled(), hasOne);
        QStringList labels;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            labels << label->text();
        QVERIFY(labels.contains("&New Password"));
        QVERIFY(labels.contains("&Confirm New Password"));
        QVERIFY(labels.contains("Leave New Password and Confirm New Password\n"
                                "blank to disable password protection."));
        QCOMPARE(dialog.findChild<QAbstractButton*>("1")->text(), QString("&OK"));
        QCOMPARE(dialog.findChild<QAbstractButton*>("2")->text(), QString("&Cancel"));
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
    void refusalKeepsTheDialogOpen() {
        QFETCH(QString, old);
        QFETCH(QString, typed);
        QFETCH(QString, confirm);
        Setup setup("abc");
        setup.Answer(old, typed, confirm);
        QFETCH(QString, message);
        QCOMPARE(setup.prompter.Texts(), QStringList{message});
        QCOMPARE(setup.prompter.messages[0].caption, QString("Orvanta"));
        QVERIFY(setup.dialog->isVisible());
        QCOMPARE(setup.Box("1090")->text(), typed);
        QCOMPARE(setup.book.password, std::string("abc"));

        setup.Answer("abc", "new", "new");
        QVERIFY(!setup.dialog->isVisible());
        QCOMPARE(setup.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(setup.book.password, std::string("new"));
        QCOMPARE(setup.prompter.messages.size(), std::size_t(1));
    }

    void okSetsOrRemovesThePassword_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("after");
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
        setup.Answer(old, typed, typed);
        QVERIFY(setup.prompter.messages.empty());
        QCOMPARE(setup.dialog->result(), int(QDialog::Accepted));
        QTEST(QByteArray::fromStdString(setup.book.password), "after");
    }

    void cancelAsksNothingAndKeepsThePassword() {
        Setup setup("abc");
        setup.Answer("abc", "new", "new", "2");
        QVERIFY(!setup.dialog->isVisible());
        QCOMPARE(setup.dialog->result(), int(QDialog::Rejected));
        QCOMPARE(setup.asked, 0);
        QCOMPARE(setup.book.password, std::string("abc"));
    }

    // A pasted control character would be dropped from the file but not from the
    // password in memory: the boxes never take one.
    void boxesDropControlCharacters() {
        Setup setup{std::string()};
        setup.Box("1090")->setText("a\tb\x0e"
                                   "c");
        QCOMPARE(setup.Box("1090")->text(), QString("abc"));
    }
};

QTEST_MAIN(TestPasswordSetupDlg)
#include "tst_passwordsetupdlg.moc"
