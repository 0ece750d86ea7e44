/*
 * Runs the group-name dialog through a real modal `exec()`. Each data row gives the stored bytes,
 * their code page, the text the box must show, what is typed and which button is clicked. The test
 * then checks the `exec()` result, the text the box showed, the bytes written back and how many
 * times the prompter was asked. Because `exec()` blocks, `ModalDriver` posts its work to the event
 * loop beforehand. That work runs inside the dialog's own loop and ends it with a button click.
 */
#include "FakePrompter.h"
#include "controls/ControlId.h"
#include "groups/GroupNameDlg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using orvtest::FakePrompter;

namespace {

// Acts on the modal dialog once it is open; keeps the text its box showed then.
struct ModalDriver {
    // Filled by the posted callback, so it only holds the box's text after `exec()` has returned.
    QString shownText;

    void Answer(const QString& name, bool ok) {
        // A zero-delay timer fires once the dialog's `exec()` loop processes events, so this must
        // be called before `exec()`. The lambda captures `this`, so the driver has to outlive that
        // `exec()` call.
        QTimer::singleShot(0, [this, name, ok] {
            QWidget* modal = QApplication::activeModalWidget();
            // With no modal widget active, the callback does nothing.
            if (modal == nullptr)
                return;
            auto* box = controls::FindControl<QLineEdit>(*modal, CGroupNameDlg::kIdName);
            // Read before `setText`, so it records what the dialog loaded from the stored bytes.
            shownText = box->text();
            box->setText(name);
            const int button = ok ? CGroupNameDlg::kIdOk : CGroupNameDlg::kIdCancel;
            QTest::mouseClick(controls::FindControl<QPushButton>(*modal, button), Qt::LeftButton);
        });
    }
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
        // Letters the code page lacks come back as '?', as the row name says. This is the one row
        // where the prompter gets asked. The byte literal is split so the hex escape cannot take
        // the following 'd' as another digit.
        QTest::newRow("Windows-1252 file lacking some letters, OK to '?'")
            << QByteArray("Caf\xe9") << int(CodePage::Windows1252) << QString::fromUtf8("Café")
            << QString::fromUtf8("Łódź") << true
            << QByteArray("?\xf3"
                          "d?");
        QTest::newRow("OK keeps blanks") << QByteArray("Club") << int(CodePage::Utf8) << "Club"
                                         << "  Pals  " << true << QByteArray("  Pals  ");
        // An emptied box on OK writes an empty string over the old name.
        QTest::newRow("OK with nothing") << QByteArray("Club") << int(CodePage::Utf8) << "Club"
                                         << "" << true << QByteArray();
        // Cancel leaves the caller's string exactly as it was, whatever was typed.
        QTest::newRow("Cancel keeps the old text")
            << QByteArray("Club") << int(CodePage::Utf8) << "Club"
            << "Pals" << false << QByteArray("Club");
        QTest::newRow("Windows-1252 file")
            << QByteArray("Caf\xe9") << int(CodePage::Windows1252) << QString::fromUtf8("Café")
            << QString::fromUtf8("Amigos ñ") << true << QByteArray("Amigos \xf1");
        // Split after each escape so 'B' and 'C', which are hex digits, are not read as part of
        // the escapes before them.
        QTest::newRow("control characters dropped") << QByteArray() << int(CodePage::Utf8) << ""
                                                    << QString::fromLatin1("A\x07"
                                                                           "B\x18"
                                                                           "C")
                                                    << true << QByteArray("ABC");
        // Longer than the 32,767 characters Qt's boxes keep by default.
        const QByteArray longName = QByteArray("Club ").repeated(8000);
        // Both names are 40,000 characters, so the box must show the stored name uncut and hand
        // back the longer typed one whole.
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
        // One queued answer for the prompter; by the check at the end, only rows typing a letter
        // the page lacks produce a message.
        prompter.answers.push_back(platform::Answer::Ok);
        // `text` is passed as a named string and checked after `exec()`, so the dialog's result is
        // seen through it.
        CGroupNameDlg dialog(text, TextCodec(CodePage(page)), prompter);
        QCOMPARE(dialog.windowTitle(), QString("Add/Modify Group"));
        QVERIFY(dialog.findChild<QLabel*>()->text() == "Group name :");
        QCOMPARE(controls::FindControl<QPushButton>(dialog, CGroupNameDlg::kIdOk)->text(),
                 QString("&OK"));
        QCOMPARE(controls::FindControl<QPushButton>(dialog, CGroupNameDlg::kIdCancel)->text(),
                 QString("&Cancel"));

        ModalDriver driver;
        // Scheduled before `exec()` so the posted callback runs inside the dialog's loop.
        driver.Answer(typed, ok);
        // OK must give `Accepted` and Cancel `Rejected`.
        QCOMPARE(dialog.exec(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(driver.shownText, shown);
        QCOMPARE(text, result.toStdString());
        // Only letters the code page lacks are asked about.
        QCOMPARE(prompter.messages.size(), std::size_t(typed.contains(QString::fromUtf8("Ł"))));
    }
};

// `QTEST_MAIN` creates a `QApplication`, which the dialog's widgets need.
QTEST_MAIN(TestGroupNameDlg)
#include "tst_groupnamedlg.moc"
