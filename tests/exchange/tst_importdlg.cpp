/*
 * Drives the import dialog over a two-record comma-separated session and checks what its controls
 * show and what the session records. Each test builds a Fixture that owns the session, a prompter
 * that captures messages instead of showing them, and the dialog built on both. Its accessors find
 * the dialog's child controls by their ids. Pick stands in for a user choice in the field chooser.
 * The column mapping is read back both from the mapping list's lines and from the session itself.
 */
#include "FakePrompter.h"
#include "controls/ControlId.h"
#include "exchange/ImportDlg.h"
#include "exchange/ImportSession.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>

using controls::FindControl;
using orvtest::FakePrompter;

namespace {

// Collects the text of every row in order, so a whole list compares in one QCOMPARE; an empty list
// gives an empty QStringList.
QStringList Lines(const QListWidget& list) {
    QStringList lines;
    for (int row = 0; row < list.count(); ++row)
        lines << list.item(row)->text();
    return lines;
}

// The dialog is declared last because members are initialised in declaration order, and it is
// built from the session and the prompter.
struct Fixture {
    // The first record has four values with an empty second one, and the second record has two.
    // The widest record sets the column count at four.
    exchange::CImportSession session{"/t/friends.csv",
                                     "\"Grace\",\"\",\"Hopper\",\"g@x.org\"\r\n"
                                     "\"Ada\",\"Lovelace\"\r\n",
                                     CodePage::Utf8};
    FakePrompter prompter;
    CImportDlg dialog{session, TextCodec(CodePage::Utf8), prompter};

    QListWidget& Values() { return *FindControl<QListWidget>(dialog, CImportDlg::kIdValues); }
    QListWidget& Mapping() { return *FindControl<QListWidget>(dialog, CImportDlg::kIdMapping); }
    QComboBox& Fields() { return *FindControl<QComboBox>(dialog, CImportDlg::kIdFields); }
    QScrollBar& Spin() { return *FindControl<QScrollBar>(dialog, CImportDlg::kIdSpin); }
    QLabel& Number() { return *FindControl<QLabel>(dialog, CImportDlg::kIdRecordNumber); }
    // The user picks line in the field chooser.
    void Pick(int line) {
        Fields().setCurrentIndex(line);
        // setCurrentIndex alone does not emit activated, which Qt sends only for user interaction,
        // so the signal is emitted here to reach the dialog's handler.
        emit Fields().activated(line);
    }
};

} // namespace

class TestImportDlg : public QObject {
    Q_OBJECT

private slots:
    void opensOnTheFirstRecord() {
        Fixture f;
        QCOMPARE(f.dialog.objectName(), QStringLiteral("264"));
        QCOMPARE(f.dialog.windowTitle(), QStringLiteral("Import"));
        QVERIFY(FindControl<QAbstractButton>(f.dialog, CImportDlg::kIdOk));
        QVERIFY(FindControl<QAbstractButton>(f.dialog, CImportDlg::kIdCancel));
        QCOMPARE(f.Fields().count(), 18);
        QCOMPARE(f.Fields().currentText(), QStringLiteral("<none>"));
        QCOMPARE(Lines(f.Values()), (QStringList{"Grace", "<none>", "Hopper", "g@x.org"}));
        QCOMPARE(Lines(f.Mapping()), QStringList(4, "<none>"));
        QCOMPARE(f.Number().text(), QStringLiteral("1"));
        QCOMPARE(f.Spin().minimum(), 0);
        // The spin runs from 0 to 2: one step for each of the two records, plus one past the last.
        // The label counts from 1.
        QCOMPARE(f.Spin().maximum(), 2);
        QCOMPARE(f.Spin().value(), 0);
    }

    // A line chosen in one list is chosen in the other.
    void listsSelectTogether() {
        Fixture f;
        // Selecting row 2 in the values list must move the mapping list to row 2, and selecting
        // row 0 in the mapping list must move the values list back.
        f.Values().setCurrentRow(2);
        QCOMPARE(f.Mapping().currentRow(), 2);
        f.Mapping().setCurrentRow(0);
        QCOMPARE(f.Values().currentRow(), 0);
    }

    // A field goes to the selected column; one that is used already is refused with
    // the message, and nothing happens without a selected column.
    void choosingFields() {
        Fixture f;
        // Choice 8 is Email. With no current row the pick is ignored, and no row becomes current.
        f.Pick(8); // Email, nothing selected
        QCOMPARE(Lines(f.Mapping()), QStringList(4, "<none>"));
        QCOMPARE(f.Mapping().currentRow(), -1);

        f.Values().setCurrentRow(3);
        // With row 3 current, Email is stored in the session for column 3 and shown on that row.
        f.Pick(8);
        QCOMPARE(Lines(f.Mapping()), (QStringList{"<none>", "<none>", "<none>", "Email"}));
        QCOMPARE(f.Mapping().currentRow(), 3);
        QCOMPARE(f.session.Mapping(3), 8);

        f.Values().setCurrentRow(1);
        // Email already sits on column 3, so picking it for row 1 brings the refusal through the
        // prompter. The mapping stays as it was, and row 1 stays current.
        f.Pick(8);
        QCOMPARE(f.prompter.Texts(), QStringList{"This field <Email> has been used"});
        QCOMPARE(f.prompter.messages[0].caption, QStringLiteral("Oops..."));
        QCOMPARE(Lines(f.Mapping()), (QStringList{"<none>", "<none>", "<none>", "Email"}));
        QCOMPARE(f.Mapping().currentRow(), 1);

        f.Values().setCurrentRow(3);
        f.Pick(exchange::kNoField);
        QCOMPARE(Lines(f.Mapping()), QStringList(4, "<none>"));
    }

    // A value with line breaks stays one row, beside its mapping.
    void aValueIsOneRow() {
        exchange::CImportSession session{"/t/a.csv", "\"a\",\"one\r\ntwo\"\r\n", CodePage::Utf8};
        FakePrompter prompter;
        CImportDlg dialog{session, TextCodec(CodePage::Utf8), prompter};
        const QStringList rows = Lines(*FindControl<QListWidget>(dialog, CImportDlg::kIdValues));
        QCOMPARE(rows.size(), 2);
        // The value "one", CR LF, "two" is shown as one row with an arrow for the break, so the
        // values list keeps its rows level with the mapping list.
        QCOMPARE(rows[1], QString::fromUtf8("one \u21b5 two"));
    }

    // The spin shows other records, numbered from 1, a line for every column, without
    // touching the mapping; one past the last shows nothing.
    void browsingSamples() {
        Fixture f;
        f.Values().setCurrentRow(0);
        // Column 0 is mapped first, so the checks below can show that browsing leaves the mapping
        // alone.
        f.Pick(0);
        f.Spin().setValue(1);
        QCOMPARE(f.Number().text(), QStringLiteral("2"));
        QCOMPARE(Lines(f.Values()), (QStringList{"Ada", "Lovelace", "<none>", "<none>"}));
        QCOMPARE(Lines(f.Mapping()), (QStringList{"First Name", "<none>", "<none>", "<none>"}));
        // Value 2 is one past the last record: the label reads 3 and the values list is empty.
        f.Spin().setValue(2);
        QCOMPARE(f.Number().text(), QStringLiteral("3"));
        QCOMPARE(f.Values().count(), 0);
        f.Spin().setValue(0);
        QCOMPARE(Lines(f.Values()), (QStringList{"Grace", "<none>", "Hopper", "g@x.org"}));
    }
};

// QTEST_MAIN rather than the GUI-less variant, because the dialog is a widget and needs a
// QApplication.
QTEST_MAIN(TestImportDlg)
#include "tst_importdlg.moc"
