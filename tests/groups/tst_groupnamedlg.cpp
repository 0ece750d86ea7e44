#include "FakePrompter.h"
#include "GroupBookFixture.h"
#include "TestFiles.h"
#include "controls/ControlId.h"
#include "groups/GroupMenuCommands.h"
#include "groups/GroupNameDlg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using orvtest::FakePrompter;
using orvtest::GroupBook;
using orvtest::Snapshot;

namespace {

// Acts on the modal dialog a command opens; without one, nothing happens. Returns the
// text its box showed when it opened.
struct ModalDriver {
    QString shownText;
    bool opened = false;

    void Answer(const QString& name, bool ok) {
        QTimer::singleShot(0, [this, name, ok] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr)
                return;
            opened = true;
            auto* box = controls::FindControl<QLineEdit>(*modal, CGroupNameDlg::kIdName);
            shownText = box->text();
            box->setText(name);
            const int button = ok ? CGroupNameDlg::kIdOk : CGroupNameDlg::kIdCancel;
            QTest::mouseClick(controls::FindControl<QPushButton>(*modal, button), Qt::LeftButton);
        });
    }
    // Consumes the timer when no dialog opened.
    void Finish() { QCoreApplication::processEvents(); }
};

} // namespace

class TestGroupNameDlg : public QObject {
    Q_OBJECT

private slots:
    void dialogTakesAndGivesTheName_data() {
        QTest::addColumn<QByteArray>("initial");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("result");
        QTest::newRow("Windows-1252 file lacking some letters, OK to '?'")
            << QByteArray("Caf\xe9") << int(CodePage::Windows1252) << QString::fromUtf8("Café")
            << QString::fromUtf8("Łódź") << true
            << QByteArray("?\xf3"
                          "d?");
        QTest::newRow("OK keeps blanks") << QByteArray("Club") << int(CodePage::Utf8) << "Club"
                                         << "  Pals  " << true << QByteArray("  Pals  ");
        QTest::newRow("OK with nothing") << QByteArray("Club") << int(CodePage::Utf8) << "Club"
                                         << "" << true << QByteArray();
        QTest::newRow("Cancel keeps the old text")
            << QByteArray("Club") << int(CodePage::Utf8) << "Club"
            << "Pals" << false << QByteArray("Club");
        QTest::newRow("Windows-1252 file")
            << QByteArray("Caf\xe9") << int(CodePage::Windows1252) << QString::fromUtf8("Café")
            << QString::fromUtf8("Amigos ñ") << true << QByteArray("Amigos \xf1");
        QTest::newRow("control characters dropped") << QByteArray() << int(CodePage::Utf8) << ""
                                                    << QString::fromLatin1("A\x07"
                                                                           "B\x18"
                                                                           "C")
                                                    << true << QByteArray("ABC");
        // Longer than the 32,767 characters Qt's boxes keep by default.
        const QByteArray longName = QByteArray("Club ").repeated(8000);
        QTest::newRow("a long name, shown and taken whole")
            << longName << int(CodePage::Utf8) << QString::fromLatin1(longName)
            << QString::fromLatin1(QByteArray("Pals ").repeated(8000) + "!") << true
            << QByteArray("Pals ").repeated(8000) + "!";
    }
    void dialogTakesAndGivesTheName() {
        QFETCH(QByteArray, initial);
        QFETCH(int, page);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(QByteArray, result);
        std::string text = initial.toStdString();
        FakePrompter prompter;
        prompter.answers.push_back(platform::Answer::Ok);
        CGroupNameDlg dialog(text, TextCodec(CodePage(page)), prompter);
        QCOMPARE(dialog.windowTitle(), QString("Add/Modify Group"));
        QVERIFY(dialog.findChild<QLabel*>()->text() == "Group name :");
        QCOMPARE(controls::FindControl<QPushButton>(dialog, CGroupNameDlg::kIdOk)->text(),
                 QString("&OK"));
        QCOMPARE(controls::FindControl<QPushButton>(dialog, CGroupNameDlg::kIdCancel)->text(),
                 QString("&Cancel"));

        ModalDriver driver;
        driver.Answer(typed, ok);
        QCOMPARE(dialog.exec(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(driver.shownText, shown);
        QCOMPARE(text, result.toStdString());
        // Only letters the code page lacks are asked about.
        QCOMPARE(prompter.messages.size(), std::size_t(typed.contains(QString::fromUtf8("Ł"))));
    }

    void addGroup() {
        GroupBook fixture;
        ModalDriver driver;
        driver.Answer("Club 2", true);
        QCOMPARE(groups::RunAddGroup(*fixture.book, fixture.prompter, nullptr), 5);
        QCOMPARE(driver.shownText, QString()); // the dialog opens empty
        QCOMPARE(fixture.Store().CurrentGroup(), 5);
        QCOMPARE(fixture.Store().GroupName(5), std::string("Club 2"));
        QCOMPARE(fixture.Store().GroupName(3), std::string("Club"));
        QCOMPARE(Snapshot(fixture.Reopen()->Store()), Snapshot(fixture.Store()));
    }

    void addGroupCancelled() {
        GroupBook fixture;
        fixture.Store().SetGroupName(1, "Work"); // only in memory so far
        ModalDriver driver;
        driver.Answer("Never", false);
        QCOMPARE(groups::RunAddGroup(*fixture.book, fixture.prompter, nullptr), -1);
        QVERIFY(driver.opened);
        QCOMPARE(fixture.Store().GetGroupCount(), 5);
        const auto reopened = fixture.Reopen();
        reopened->LoadFileTrailer();
        QCOMPARE(reopened->Store().GroupName(1), std::string("Work"));
        QCOMPARE(reopened->Store().GetGroupCount(), 5);
    }

    void addGroupWithReadOnlyFile() {
        GroupBook fixture;
        const QStringList before = Snapshot(fixture.Store());
        orvtest::MakeReadOnly(fixture.Path());
        ModalDriver driver;
        driver.Answer("Never", true);
        QCOMPARE(groups::RunAddGroup(*fixture.book, fixture.prompter, nullptr), -1);
        driver.Finish();
        QVERIFY(!driver.opened);
        QCOMPARE(fixture.prompter.Texts().last(), QString("Add group failed"));
        QCOMPARE(Snapshot(fixture.Store()), before);
        orvtest::MakeWritable(fixture.Path());
    }

    void deleteGroup_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("yes") << 3 << int(platform::Answer::Yes) << true << true;
        QTest::newRow("no") << 3 << int(platform::Answer::No) << true << false;
        QTest::newRow("fixed group") << 1 << int(platform::Answer::Yes) << false << false;
    }
    void deleteGroup() {
        QFETCH(int, current);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, deleted);
        GroupBook fixture;
        fixture.Store().SetCurrentGroup(current);
        const std::string before = orvtest::ReadBytes(fixture.Path());
        QStringList expected = Snapshot(fixture.Store());
        if (deleted)
            expected.removeAt(current);
        fixture.prompter.answers.push_back(platform::Answer(answer));

        QCOMPARE(groups::RunDeleteGroup(*fixture.book, fixture.prompter), deleted);

        QCOMPARE(fixture.prompter.messages.size(), std::size_t(asked ? 1 : 0));
        QCOMPARE(Snapshot(fixture.Store()), expected);
        QCOMPARE(fixture.Store().CurrentGroup(), deleted ? 0 : current);
        if (!deleted)
            QCOMPARE(orvtest::ReadBytes(fixture.Path()), before);
    }

    void renameGroup_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("name");
        QTest::newRow("user group") << 2 << true << "Friends"
                                    << "Pals";
        QTest::newRow("fixed group") << 1 << true << "Business"
                                     << "Work";
        QTest::newRow("cancelled") << 2 << false << "Friends"
                                   << "Friends";
    }
    void renameGroup() {
        QFETCH(int, current);
        QFETCH(bool, ok);
        QFETCH(QString, shown);
        QFETCH(QString, name);
        GroupBook fixture;
        fixture.Store().SetCurrentGroup(current);
        const std::string before = orvtest::ReadBytes(fixture.Path());
        ModalDriver driver;
        driver.Answer("  " + name + "  ", ok);
        QCOMPARE(groups::RunRenameGroup(*fixture.book, fixture.prompter, nullptr), ok);
        QCOMPARE(driver.shownText, shown);
        const std::string expected = ok ? ("  " + name + "  ").toStdString() : name.toStdString();
        QCOMPARE(fixture.Store().GroupName(current), expected);
        if (current >= 2) {
            for (const CEntry& entry : fixture.Store().Group(current))
                QCOMPARE(entry.GetGroupName(), expected);
        }
        QCOMPARE(orvtest::ReadBytes(fixture.Path()), before); // the next save writes it
    }
};

QTEST_MAIN(TestGroupNameDlg)
#include "tst_groupnamedlg.moc"
