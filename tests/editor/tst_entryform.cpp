/*
 * Unit-tests the parts of the editor that need no widgets. DropControlChars and DropControlBytes
 * filter text; the row table and RowLabel pick each row's label; CEntryForm holds one text per row
 * plus the note, decides whether OK may proceed, and converts to and from a CEntry through a
 * TextCodec.
 */
#include "editor/EntryForm.h"
#include "editor/TypedText.h"

#include <QTest>

class TestEntryForm : public QObject {
    Q_OBJECT

private slots:
    // multiLine decides whether a line break survives as "\n" or becomes a blank. CR LF counts as
    // one break: "one\r\ntwo\r\n" becomes "one\ntwo\n". The last row shows that characters above
    // ASCII are kept, even U+0081, which Unicode counts as a control code.
    void dropControlChars_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("multiLine");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plain text stays") << "Ada Lovelace" << false << "Ada Lovelace";
        // Split literals keep each hex escape from absorbing the letter after it.
        QTest::newRow("delimiter bytes go") << QString::fromLatin1("A\x01"
                                                                   "B\x05"
                                                                   "C\x07"
                                                                   "D\x0e"
                                                                   "E\x13"
                                                                   "F\x1a"
                                                                   "G")
                                            << false << "ABCDEFG";
        QTest::newRow("tab and backspace go") << "a\tb\bc\x7f" << true << "abc";
        // Built with QChar(0) because a string literal would end at the NUL.
        QTest::newRow("NUL goes") << QString(QStringLiteral("x") + QChar(0) + "y") << true << "xy";
        QTest::newRow("note keeps LF") << "one\ntwo" << true << "one\ntwo";
        QTest::newRow("note: CR LF is one break") << "one\r\ntwo\r\n" << true << "one\ntwo\n";
        QTest::newRow("note: lone CR is a break") << "one\rtwo" << true << "one\ntwo";
        QTest::newRow("note: line separator is a break")
            << QString("one") + QChar(0x2028) + "two" << true << "one\ntwo";
        QTest::newRow("single line: break is a blank")
            << "12 Main St\r\nApt 4" << false << "12 Main St Apt 4";
        QTest::newRow("non-ASCII stays") << QString::fromUtf8("Zoë \u20ac\u0081") << false
                                         << QString::fromUtf8("Zoë \u20ac\u0081");
    }
    void dropControlChars() {
        QFETCH(QString, typed);
        QFETCH(bool, multiLine);
        QFETCH(QString, kept);
        QCOMPARE(DropControlChars(typed, multiLine), kept);
    }

    // The explicit length of 17 keeps the embedded NUL and everything after it. Bytes below 0x20
    // (tab and LF included) and 0x7f are removed, while bytes at or above 0x80 are kept.
    void dropControlBytes() {
        const std::string bytes("F\x07r\x18i\x0e"
                                "e\x00n\x1a"
                                "d\xc3\xa9\x7fs\t\n",
                                17);
        QCOMPARE(DropControlBytes(bytes), std::string("Friend\xc3\xa9s"));
    }

    void rowsMatchTheFieldLabels() {
        // Each labelled row shows the label of its own field: set every label to a text
        // of its own and read them back row by row.
        CFieldLabels labels;
        // Gives every label index its own text, so any mismatch between row and label shows up.
        for (int i = 0; i < CFieldLabels::kCount; ++i)
            labels.Set(i, "Label " + std::to_string(i));
        const TextCodec codec;
        const CEntry::Field expectedFields[] = {
            CEntry::Field::CompanyName, CEntry::Field::FirstName,    CEntry::Field::LastName,
            CEntry::Field::WorkPhone,   CEntry::Field::HomePhone,    CEntry::Field::FaxNumber,
            CEntry::Field::PagerNumber, CEntry::Field::MobilePhone,  CEntry::Field::StreetAddress,
            CEntry::Field::City,        CEntry::Field::State,        CEntry::Field::ZipCode,
            CEntry::Field::Country,     CEntry::Field::EmailAddress, CEntry::Field::Homepage,
            CEntry::Field::Picture};
        // Checks each row's field against the expected order. Rows below kCount must show the
        // label of the same index, and the picture row beyond them has the fixed text "Pict&ure:".
        for (int row = 0; row < kEditorRowCount; ++row) {
            QCOMPARE(int(kEditorRows[std::size_t(row)].field), int(expectedFields[row]));
            const QString expected =
                row < CFieldLabels::kCount ? QStringLiteral("Label %1").arg(row) : "Pict&ure:";
            QCOMPARE(RowLabel(labels, row, codec), expected);
        }
    }

    void emptyLabelShowsDefault() {
        CFieldLabels labels;
        labels.Set(CFieldLabels::Work, "Office phone:");
        labels.Set(CFieldLabels::Home, "");
        labels.Set(CFieldLabels::Country, "\xc9tat:"); // Windows-1252 bytes
        // By the row order, 3 is the work phone, 4 the home phone and 12 the country. The empty
        // Home label falls back to its default, and the Country bytes are decoded by the codec
        // passed in.
        QCOMPARE(RowLabel(labels, 3, TextCodec()), QString("Office phone:"));
        QCOMPARE(RowLabel(labels, 4, TextCodec()), QString("Home:"));
        QCOMPARE(RowLabel(labels, 12, TextCodec(CodePage::Windows1252)),
                 QString::fromUtf8("État:"));
    }

    void nameRule_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("company");
        QTest::addColumn<bool>("hasName");
        QTest::newRow("both empty") << ""
                                    << "" << false;
        QTest::newRow("first name") << "A"
                                    << "" << true;
        QTest::newRow("company") << ""
                                 << "Acme" << true;
        QTest::newRow("blank first name counts") << " "
                                                 << "" << true;
    }
    // A blank first name counts because the rule does no trimming. Row 2, the last name, is filled
    // to show it is ignored.
    void nameRule() {
        QFETCH(QString, first);
        QFETCH(QString, company);
        QFETCH(bool, hasName);
        CEntryForm form;
        // Text returns a writable reference into the form's row texts.
        form.Text(kRowFirstName) = first;
        form.Text(kRowCompanyName) = company;
        form.Text(2) = "Last name does not count";
        QCOMPARE(form.HasName(), hasName);
    }

    void emailRule_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("abc") << "abc" << false;
        QTest::newRow("blanks") << "   " << false;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("at sign alone") << "@" << true;
        QTest::newRow("ends in at") << "ada@" << true;
        QTest::newRow("ordinary") << "ada@example.org" << true;
    }
    // Same cases as the sheet's emailRule, checked on the form alone.
    void emailRule() {
        QFETCH(QString, address);
        QFETCH(bool, acceptable);
        CEntryForm form;
        form.Text(kRowEmailAddress) = address;
        QCOMPARE(form.HasAcceptableEmail(), acceptable);
    }

    // Load turns CR LF into "\n". Apply encodes each row with the codec, keeps leading and
    // trailing blanks, converts the note back to CR LF, writes it only when the last argument is
    // true, and leaves the group name alone.
    void applyWritesRowsAndNoteOnlyWhenAsked() {
        CEntry entry;
        entry.SetGroupName("Friends");
        entry.SetFirstName("Ada");
        entry.SetNote("old\r\nnote");
        entry.SetCity("Paris");
        const TextCodec codec(CodePage::Windows1252);

        CEntryForm form;
        form.Load(entry, codec);
        QCOMPARE(form.note, QString("old\nnote"));
        // Row 9 is City in the row order.
        QCOMPARE(form.Text(9), QString("Paris"));
        form.Text(kRowFirstName) = QString::fromUtf8(" Zoë ");
        form.Text(kRowPicture) = "/home/ada/me.jpg";
        form.note = "new\nnote";

        CEntry withoutNote = entry;
        form.Apply(withoutNote, codec, false);
        QCOMPARE(withoutNote.GetFirstName(), std::string(" Zo\xeb "));
        QCOMPARE(withoutNote.GetPicture(), std::string("/home/ada/me.jpg"));
        QCOMPARE(withoutNote.GetCity(), std::string("Paris"));
        QCOMPARE(withoutNote.GetNote(), std::string("old\r\nnote"));
        QCOMPARE(withoutNote.GetGroupName(), std::string("Friends"));

        CEntry withNote = entry;
        form.Apply(withNote, codec, true);
        QCOMPARE(withNote.GetNote(), std::string("new\r\nnote"));
        // With the notes aligned, both entries must be equal, so the flag affects nothing but the
        // note.
        withNote.SetNote(withoutNote.GetNote());
        QCOMPARE(withNote, withoutNote);
    }
};

// No widgets are created here, so a GUI-less application object is enough.
QTEST_GUILESS_MAIN(TestEntryForm)
#include "tst_entryform.moc"
