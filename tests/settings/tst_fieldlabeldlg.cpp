/*
 * Tests the field label editor: its rows show the labels it was given, OK returns each box's text
 * exactly as typed, Default refills the boxes with the default labels, and Cancel leaves the
 * caller's labels untouched. Other tests check that an emptied label shows its default and reads
 * back as it after saving through CContactBook. They also check that text is stored in the file's
 * code page, with FakePrompter answering the question raised when a letter cannot be stored.
 * Controls are reached by numeric id through Control and Box, and buttons are pressed with real
 * mouse clicks.
 */
#include "FakePrompter.h"
#include "settings/FieldLabelDlg.h"
#include "settings/ShownLabel.h"
#include "store/ContactBook.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using orvtest::FakePrompter;

namespace {

// Three labels differ from the defaults, one of them emptied, so a test can tell given labels from
// defaults and check an empty label.
CFieldLabels Custom() {
    CFieldLabels labels;
    labels.Set(CFieldLabels::Pager, "Beeper:");
    labels.Set(CFieldLabels::Homepage, "Web:");
    labels.Set(CFieldLabels::City, "");
    return labels;
}

void Press(CFieldLabelDlg& dialog, int id) {
    // A real mouse click, so the dialog's own click handling runs.
    QTest::mouseClick(qobject_cast<QAbstractButton*>(dialog.Control(id)), Qt::LeftButton);
}

} // namespace

class TestFieldLabelDlg : public QObject {
    Q_OBJECT

private slots:
    // Row numbers do not map to ids in one run: row 1 is 1070 but row 2 is 1108, and row 3 resumes
    // at 1072. Row 7 shows the custom "Beeper:", row 10 the emptied city label, and row 15 "Web:".
    void rowsShowTheLabels_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        QTest::newRow("row 1") << 1 << 1070 << "Company Name:";
        QTest::newRow("row 2") << 2 << 1108 << "First Name:";
        QTest::newRow("row 3") << 3 << 1072 << "Last Name:";
        QTest::newRow("row 7") << 7 << 1076 << "Beeper:";
        QTest::newRow("row 9") << 9 << 1078 << "Street Address:";
        QTest::newRow("row 10, emptied") << 10 << 1079 << "";
        QTest::newRow("row 15") << 15 << 1084 << "Web:";
    }
    void rowsShowTheLabels() {
        QFETCH(int, row);
        QFETCH(int, id);
        QFETCH(QString, text);
        FakePrompter prompter;
        CFieldLabelDlg dialog(Custom(), TextCodec(), prompter);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString("Field Label Editor"));
        QCOMPARE(CFieldLabelDlg::BoxId(row), id);
        auto* box = qobject_cast<QLineEdit*>(dialog.Control(id));
        QVERIFY(box);
        QCOMPARE(box->text(), text);
        // The row's caption sits on the box's line, at its left.
        const QString caption = QString("Field %1").arg(row);
        QLabel* label = nullptr;
        for (QLabel* candidate : dialog.findChildren<QLabel*>())
            if (candidate->text() == caption)
                label = candidate;
        QVERIFY(label);
        QVERIFY(label->geometry().right() < box->geometry().left());
        // The caption counts as on the box's line when their vertical centres are less than 4
        // pixels apart.
        QVERIFY(qAbs(label->geometry().center().y() - box->geometry().center().y()) < 4);
    }

    void okTakesTheTextsExactlyAsTyped() {
        FakePrompter prompter;
        CFieldLabelDlg dialog(Custom(), TextCodec(), prompter);
        dialog.show();
        // Row 4 is the Work label and row 1 the company name, as the expected labels below show.
        dialog.Box(4)->clear();
        dialog.Box(7)->clear();
        // Typed blanks are kept: OK neither trims the text nor falls back to a default.
        QTest::keyClicks(dialog.Box(7), "  Bleeper ");
        dialog.Box(1)->setText("Firm:");
        Press(dialog, CFieldLabelDlg::kIdOk);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        CFieldLabels expected = Custom();
        expected.Set(CFieldLabels::Work, "");
        expected.Set(CFieldLabels::Pager, "  Bleeper ");
        expected.Set(CFieldLabels::CompanyName, "Firm:");
        QCOMPARE(dialog.Labels(), expected);
    }

    void defaultFillsTheBoxesAndCancelKeepsTheLabels() {
        const CFieldLabels before = Custom();
        CFieldLabels labels = before;
        QStringList shown;
        // The way the main window runs it: modal, and it takes the labels only on OK.
        FakePrompter prompter;
        CFieldLabelDlg dialog(labels, TextCodec(), prompter);
        // exec() blocks in its own event loop; this zero-delay timer fires once that loop runs and
        // drives the dialog it finds as the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* running = qobject_cast<CFieldLabelDlg*>(QApplication::activeModalWidget());
            if (!running)
                return;
            Press(*running, CFieldLabelDlg::kIdDefault);
            // Rows 1 to kRows are compared with labels 0 to kCount-1, so row r shows label r-1 and
            // the two counts must match.
            for (int row = 1; row <= CFieldLabelDlg::kRows; ++row)
                shown << running->Box(row)->text();
            Press(*running, CFieldLabelDlg::kIdCancel);
        });
        // As in the main window, the labels are replaced only on Accepted, so Cancel must leave
        // them equal to before.
        if (dialog.exec() == QDialog::Accepted)
            labels = dialog.Labels();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QStringList defaults;
        for (int label = 0; label < CFieldLabels::kCount; ++label)
            defaults << QString::fromUtf8(CFieldLabels::Default(label));
        QCOMPARE(shown, defaults);
        QCOMPARE(labels, before);
    }

    void defaultThenOkGivesTheDefaults() {
        FakePrompter prompter;
        CFieldLabelDlg dialog(Custom(), TextCodec(), prompter);
        dialog.show();
        Press(dialog, CFieldLabelDlg::kIdDefault);
        Press(dialog, CFieldLabelDlg::kIdOk);
        // Default then OK must equal a default-constructed CFieldLabels, so the dialog's defaults
        // and CFieldLabels() agree.
        QCOMPARE(dialog.Labels(), CFieldLabels());
    }

    void emptiedLabelShowsItsDefaultAndComesBackAfterSaving() {
        QTemporaryDir folder;
        FakePrompter prompter;
        const QString path = folder.filePath("data.dat");
        CContactBook book;
        QVERIFY(book.UseFile(path).ok);
        book.LoadFileTrailer();
        QCOMPARE(book.LoadGroups().outcome, CLoadReport::Outcome::Ok);

        CFieldLabelDlg dialog(book.Labels(), TextCodec(book.Store().GetCodePage()), prompter);
        dialog.show();
        dialog.Box(4)->clear();
        dialog.Box(7)->setText("Beeper:");
        Press(dialog, CFieldLabelDlg::kIdOk);
        book.Labels() = dialog.Labels();
        // The emptied Work label is stored as an empty string, but ShownLabel displays its default
        // "Work:".
        QCOMPARE(book.Labels().Get(CFieldLabels::Work), std::string());
        QCOMPARE(ShownLabel(book.Labels(), CFieldLabels::Work), std::string("Work:"));
        QCOMPARE(ShownLabel(book.Labels(), CFieldLabels::Pager), std::string("Beeper:"));
        QVERIFY(book.Save().ok);

        CContactBook reopened;
        QVERIFY(reopened.UseFile(path).ok);
        QVERIFY(reopened.LoadFileTrailer());
        // After saving and reopening, the emptied label reads back as its default, not as an empty
        // string.
        QCOMPARE(reopened.Labels().Get(CFieldLabels::Work), std::string("Work:"));
        QCOMPARE(reopened.Labels().Get(CFieldLabels::Pager), std::string("Beeper:"));
        QVERIFY(prompter.messages.empty());
    }

    void labelsKeepTheFilesCodePage_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("result");
        // The literal is split so that the hex escape does not swallow the following 'e' as
        // another hex digit.
        QTest::newRow("untouched keeps its bytes") << QByteArray("Stra\xdf"
                                                                 "e:")
                                                   << QString()
                                                   << QByteArray("Stra\xdf"
                                                                 "e:");
        QTest::newRow("typed in the file's code page")
            << QByteArray("Street:") << QString::fromUtf8("Größe:")
            << QByteArray("Gr\xf6\xdf"
                          "e:");
    }
    void labelsKeepTheFilesCodePage() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, typed);
        QFETCH(QByteArray, result);
        CFieldLabels labels;
        labels.Set(CFieldLabels::StreetAddress, stored.toStdString());
        FakePrompter prompter;
        CFieldLabelDlg dialog(labels, TextCodec(CodePage::Windows1252), prompter);
        dialog.show();
        // The box shows the stored bytes decoded with the file's codec; untouched, they come back
        // byte for byte, and typed text is encoded in that code page.
        QCOMPARE(dialog.Box(9)->text(),
                 TextCodec(CodePage::Windows1252).ToUi(stored.toStdString()));
        if (!typed.isEmpty())
            dialog.Box(9)->setText(typed);
        Press(dialog, CFieldLabelDlg::kIdOk);
        QCOMPARE(QByteArray::fromStdString(dialog.Labels().Get(CFieldLabels::StreetAddress)),
                 result);
        QVERIFY(prompter.messages.empty());
    }

    // A letter the file's code page lacks is stored as '?' only after the user agrees;
    // Cancel keeps the editor open with the text as typed.
    void lackingLettersAreAskedAbout() {
        // Each answer gets a fresh prompter and dialog; the single queued answer replies to the
        // one question the dialog asks.
        for (const platform::Answer answer : {platform::Answer::Cancel, platform::Answer::Ok}) {
            FakePrompter prompter;
            prompter.answers.push_back(answer);
            CFieldLabelDlg dialog(CFieldLabels(), TextCodec(CodePage::Windows1252), prompter);
            dialog.show();
            dialog.Box(1)->setText(QString::fromUtf8("Firma Łódź:"));
            Press(dialog, CFieldLabelDlg::kIdOk);
            QCOMPARE(prompter.messages.size(), std::size_t(1));
            // The message lists the letters the code page lacks, here Ł and ź, in the order typed.
            QVERIFY(prompter.messages.front().text.contains(QString::fromUtf8(": Łź\n")));
            const bool ok = answer == platform::Answer::Ok;
            // Cancel leaves the dialog open and not accepted; Ok closes it accepted, with each
            // lacking letter stored as '?'.
            QCOMPARE(dialog.isVisible(), !ok);
            QCOMPARE(dialog.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
            if (ok)
                QCOMPARE(dialog.Labels().Get(0), std::string("Firma ?\xf3"
                                                             "d?:"));
        }
    }
};

QTEST_MAIN(TestFieldLabelDlg)
#include "tst_fieldlabeldlg.moc"
