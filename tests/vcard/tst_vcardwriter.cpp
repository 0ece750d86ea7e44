/*
 * Checks the vCard writer: vcard::WriteCard turns a book entry and its group into card text under
 * options built by Options. The tests compare the unfolded lines, the UID from vcard::CardUid, the
 * folding of long lines and the inline picture. Homepages and whole entries are read back through
 * vcard::ReadCards to show that what is written returns unchanged. writtenCardsReadBackWhole also
 * saves the picture with vcard::SavePhoto and rebuilds the entry with vcard::EntryOfCard, across
 * 4.0 and 3.0 and across UTF-8 and Windows-1252 books.
 */
#include "TestFiles.h"
#include "VCardSamples.h"
#include "store/TextCodec.h"
#include "vcard/VCardEntry.h"
#include "vcard/VCardReader.h"
#include "vcard/VCardWriter.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace orvtest;

// Registers vcard::Version with Qt's meta-type system so that it can serve as a column type in
// QTest data tables.
Q_DECLARE_METATYPE(vcard::Version)

namespace {

// Write options for one version and code page; the page defaults to UTF-8.
vcard::CWriteOptions Options(vcard::Version version, CodePage page = CodePage::Utf8) {
    vcard::CWriteOptions options;
    options.version = version;
    options.page = page;
    return options;
}

// The base64 text of a file's bytes, which is the form an inline picture takes in the expected
// PHOTO lines.
QString Base64Of(const QString& path) {
    const std::string bytes = ReadBytes(path);
    return QString::fromLatin1(QByteArray(bytes.data(), qsizetype(bytes.size())).toBase64());
}

} // namespace

// Writer tests; QTest runs each slot once per row added by its _data companion.
class TestVCardWriter : public QObject {
    Q_OBJECT

private slots:
    void writesEveryField_data() {
        QTest::addColumn<vcard::Version>("version");
        QTest::addColumn<QStringList>("expected");
        // Both versions write the note the same way: ';', '\' and ',' each get a backslash, and
        // the line break becomes "\n".
        const QString note =
            QStringLiteral("NOTE:First line\\; with \\\\ and\\, commas\\nSecond line \u260E");
        // 4.0 writes TEL types in lower case, while 3.0 below uses upper case and adds
        // TYPE=INTERNET to EMAIL. In both versions the group "Pioneers, Early" becomes one
        // category with its comma escaped, and the URL escapes its comma but not its semicolon.
        QTest::newRow("4.0") << vcard::Version::V4
                             << QStringList{"BEGIN:VCARD",
                                            "VERSION:4.0",
                                            "PRODID:-//Orvanta//Orvanta 3.53//EN",
                                            "FN:Grace Hopper",
                                            "N:Hopper;Grace;;;",
                                            "ORG:Navy\\, Yale\\; Harvard",
                                            "TEL;TYPE=work,voice:555-0100",
                                            "TEL;TYPE=home,voice:555-0101",
                                            "TEL;TYPE=fax:555-0102",
                                            "TEL;TYPE=pager:555-0103",
                                            "TEL;TYPE=cell:555-0104",
                                            QString::fromUtf8(
                                                "ADR:;;1 Main St\\, Apt 2;København;VA;22201;USA"),
                                            "EMAIL:grace@navy.example",
                                            "URL:https://example.org/grace?a=1\\,b=2;c",
                                            note,
                                            "CATEGORIES:Pioneers\\, Early",
                                            "END:VCARD"};
        QTest::newRow("3.0") << vcard::Version::V3
                             << QStringList{"BEGIN:VCARD",
                                            "VERSION:3.0",
                                            "PRODID:-//Orvanta//Orvanta 3.53//EN",
                                            "FN:Grace Hopper",
                                            "N:Hopper;Grace;;;",
                                            "ORG:Navy\\, Yale\\; Harvard",
                                            "TEL;TYPE=WORK,VOICE:555-0100",
                                            "TEL;TYPE=HOME,VOICE:555-0101",
                                            "TEL;TYPE=FAX:555-0102",
                                            "TEL;TYPE=PAGER:555-0103",
                                            "TEL;TYPE=CELL:555-0104",
                                            QString::fromUtf8(
                                                "ADR:;;1 Main St\\, Apt 2;København;VA;22201;USA"),
                                            "EMAIL;TYPE=INTERNET:grace@navy.example",
                                            "URL:https://example.org/grace?a=1\\,b=2;c",
                                            note,
                                            "CATEGORIES:Pioneers\\, Early",
                                            "END:VCARD"};
    }
    void writesEveryField() {
        QFETCH(vcard::Version, version);
        QFETCH(QStringList, expected);
        const std::string card = vcard::WriteCard(FullEntry(), "Pioneers, Early", Options(version));
        // The UID depends on the entry and the group, so it is computed from the same pair and
        // inserted just before END:VCARD, where the writer places it.
        expected.insert(expected.size() - 1,
                        "UID:" + vcard::CardUid(FullEntry(), "Pioneers, Early"));
        QCOMPARE(Unfolded(card), expected);
    }

    // Empty fields are left out; a firm without a person's name is named by its company.
    void emptyFieldsAreLeftOut() {
        CEntry firm;
        firm.SetCompanyName("Acme");
        const QStringList lines = Unfolded(vcard::WriteCard(firm, "", Options(vcard::Version::V4)));
        // With only a company, FN repeats the company, N keeps its five empty parts as "N:;;;;",
        // and an empty group gives no CATEGORIES line.
        QCOMPARE(lines, (QStringList{"BEGIN:VCARD", "VERSION:4.0",
                                     "PRODID:-//Orvanta//Orvanta 3.53//EN", "FN:Acme", "N:;;;;",
                                     "ORG:Acme", "UID:" + vcard::CardUid(firm, ""), "END:VCARD"}));
    }

    // A web address comes back as it was, and readers that split at commas or take
    // a backslash for an escape read it whole.
    void homepagesComeBackWhole_data() {
        QTest::addColumn<QString>("homepage");
        QTest::addColumn<QString>("written");
        // A backslash is doubled only where a reader would take it for an escape: "\d" stays as it
        // is, while "x\n\," becomes "x\\n\\\," and a lone trailing backslash stays single; a comma
        // is always escaped.
        QTest::newRow("plain") << "https://example.org/a;b"
                               << "URL:https://example.org/a;b";
        QTest::newRow("comma") << "https://x.org/?a=1,2"
                               << "URL:https://x.org/?a=1\\,2";
        QTest::newRow("backslash alone") << "file:C:\\dir"
                                         << "URL:file:C:\\dir";
        QTest::newRow("backslash before n") << "x\\n\\,"
                                            << "URL:x\\\\n\\\\\\,";
        QTest::newRow("backslash last") << "x\\"
                                        << "URL:x\\";
    }
    void homepagesComeBackWhole() {
        QFETCH(QString, homepage);
        QFETCH(QString, written);
        CEntry entry;
        entry.SetFirstName("Ada");
        entry.SetHomepage(homepage.toStdString());
        const std::string card = vcard::WriteCard(entry, "", Options(vcard::Version::V4));
        // The written URL line must match exactly, and reading the card back must give the
        // homepage as it was.
        QVERIFY(Unfolded(card).contains(written));
        QCOMPARE(vcard::ReadCards(card).cards.at(0).homepage, homepage);
    }

    // A card's UID stays the same for the same entry in the same group, and tells
    // apart entries of one group with the same names.
    void uidsAreStableAndDistinct() {
        const CEntry grace = FullEntry();
        const QString uid = vcard::CardUid(grace, "Pioneers");
        // The UID must have the form of a name-based UUID, with version digit 5 and a variant
        // digit from 8 to b.
        QVERIFY(
            QRegularExpression("^urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                               "[0-9a-f]{12}$")
                .match(uid)
                .hasMatch());
        CEntry edited = grace;
        edited.SetNote("another note");
        // The note does not enter the UID, so editing it keeps the card's UID.
        QCOMPARE(vcard::CardUid(edited, "Pioneers"), uid);
        // Passing 1 gives the same UID as passing nothing, while 2 gives a different one, so
        // same-named entries of one group can be numbered apart.
        QCOMPARE(vcard::CardUid(grace, "Pioneers", 1), uid);
        QVERIFY(vcard::CardUid(grace, "Pioneers", 2) != uid);
        // The group and the last name both enter the UID.
        QVERIFY(vcard::CardUid(grace, "Navy") != uid);
        edited.SetLastName("Murray");
        QVERIFY(vcard::CardUid(edited, "Pioneers") != uid);
    }

    // Lines are cut at 75 octets, never inside a character, and end in CR LF.
    void longLinesAreFolded_data() {
        QTest::addColumn<QString>("note");
        // The rows hold 300 ASCII letters, 200 two-byte letters, 120 three-byte signs after "a"
        // and 60 four-byte signs after "ab"; the leading letters shift where character boundaries
        // fall against the 75-octet cut.
        QTest::newRow("ascii") << QString(300, QLatin1Char('x'));
        QTest::newRow("two-byte letters") << QString(200, QChar(0x00F8));
        QTest::newRow("three-byte signs") << QStringLiteral("a") + QString(120, QChar(0x260E));
        QTest::newRow("four-byte signs")
            << QStringLiteral("ab") +
                   QString::fromUtf8(QByteArray("\xF0\x9F\x98\x80").repeated(60));
    }
    void longLinesAreFolded() {
        QFETCH(QString, note);
        CEntry entry;
        entry.SetFirstName("Ada");
        // The note is stored as UTF-8 bytes, matching the default page of Options.
        entry.SetNote(note.toUtf8().toStdString());
        const std::string card = vcard::WriteCard(entry, "", Options(vcard::Version::V4));
        // The card must end in CR LF, so each line found below has its own end and the search
        // always finds one.
        QVERIFY(card.size() > 2 && card.substr(card.size() - 2) == "\r\n");
        std::size_t start = 0;
        // Every line between CR LFs is checked: at most 75 octets, whole UTF-8 characters only,
        // and no bare LF.
        while (start < card.size()) {
            const std::size_t end = card.find("\r\n", start);
            QVERIFY(end != std::string::npos);
            const std::string_view line(card.data() + start, end - start);
            QVERIFY2(line.size() <= 75, line.data());
            QVERIFY(IsValidUtf8(line));
            QVERIFY(line.find('\n') == std::string_view::npos);
            start = end + 2;
        }
        // Unfolding the card must give the note back whole after the NOTE: name.
        QVERIFY(Unfolded(card).contains(QStringLiteral("NOTE:") + note));
    }

    // The picture goes inline, in the form of each version; one that cannot be read
    // is left out and the card is written all the same.
    void pictureIsCarriedInline_data() {
        QTest::addColumn<vcard::Version>("version");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("expected");
        const QString jpeg = PicturePath("grey_13x8.jpg");
        const QString bitmap = PicturePath("bf16_2x1.bmp");
        // 4.0 carries the picture as a data: URI with a MIME type, while 3.0 uses ENCODING=b and a
        // TYPE parameter.
        QTest::newRow("4.0 jpeg") << vcard::Version::V4 << jpeg
                                  << "PHOTO:data:image/jpeg;base64," + Base64Of(jpeg);
        QTest::newRow("3.0 jpeg") << vcard::Version::V3 << jpeg
                                  << "PHOTO;ENCODING=b;TYPE=JPEG:" + Base64Of(jpeg);
        QTest::newRow("4.0 bitmap")
            << vcard::Version::V4 << bitmap << "PHOTO:data:image/bmp;base64," + Base64Of(bitmap);
        // A file whose contents are a bitmap, whatever its name says.
        QTest::newRow("3.0 bitmap named .jpg")
            << vcard::Version::V3 << PicturePath("bitmap.jpg")
            << "PHOTO;ENCODING=b;TYPE=BMP:" + Base64Of(PicturePath("bitmap.jpg"));
        // A missing file and a folder both give no PHOTO line, which is why their expected string
        // is empty.
        QTest::newRow("missing file") << vcard::Version::V4 << PicturePath("none.jpg") << QString();
        QTest::newRow("a folder") << vcard::Version::V4 << DataPath("pictures") << QString();
    }
    void pictureIsCarriedInline() {
        QFETCH(vcard::Version, version);
        QFETCH(QString, picture);
        QFETCH(QString, expected);
        CEntry entry;
        entry.SetFirstName("Ada");
        entry.SetPicture(picture.toStdString());
        const QStringList lines = Unfolded(vcard::WriteCard(entry, "", Options(version)));
        // Only lines that begin with PHOTO followed by ';' or ':' are picked out.
        const QStringList photos = lines.filter(QRegularExpression("^PHOTO[;:]"));
        QCOMPARE(photos, expected.isEmpty() ? QStringList() : QStringList{expected});
        // Even when the picture is left out, the card still runs to its END:VCARD.
        QCOMPARE(lines.last(), QStringLiteral("END:VCARD"));
    }

    // A book of the old Windows code page is written in UTF-8 all the same.
    void windowsCodePageBecomesUtf8() {
        CEntry entry;
        // These bytes are Windows-1252: 0xE9 is é, 0x80 is the euro sign, and 0xFC in the group is
        // ü.
        entry.SetFirstName("Jos\xe9");
        entry.SetNote("Caf\xe9\r\n\x80 5");
        const QStringList lines =
            Unfolded(vcard::WriteCard(entry,
                                      "Fr\xfc"
                                      "h",
                                      Options(vcard::Version::V3, CodePage::Windows1252)));
        // Every value comes out as UTF-8, and the note's CR LF is written as a single escaped
        // "\n".
        QVERIFY(lines.contains(QString::fromUtf8("FN:José")));
        QVERIFY(lines.contains(QString::fromUtf8("NOTE:Café\\n€ 5")));
        QVERIFY(lines.contains(QString::fromUtf8("CATEGORIES:Früh")));
    }

    // What is written reads back as the same entry, in either version and code page;
    // the picture comes back as a file of the same bytes.
    void writtenCardsReadBackWhole_data() {
        QTest::addColumn<vcard::Version>("version");
        // The code page is carried as an int and converted back to CodePage below.
        QTest::addColumn<int>("page");
        QTest::newRow("4.0 utf-8") << vcard::Version::V4 << int(CodePage::Utf8);
        QTest::newRow("3.0 utf-8") << vcard::Version::V3 << int(CodePage::Utf8);
        QTest::newRow("4.0 windows-1252") << vcard::Version::V4 << int(CodePage::Windows1252);
        QTest::newRow("3.0 windows-1252") << vcard::Version::V3 << int(CodePage::Windows1252);
    }
    void writtenCardsReadBackWhole() {
        QFETCH(vcard::Version, version);
        QFETCH(int, page);
        const TextCodec codec{CodePage(page)};
        // The full entry in the book's code page.
        CEntry entry;
        const CEntry full = FullEntry();
        for (int f = 0; f < CEntry::kFieldCount; ++f)
            entry.Set(CEntry::Field(f), codec.FromUi(TextCodec().ToUi(full.Get(CEntry::Field(f)))));
        entry.SetPicture(PicturePath("colour_33x24.jpg").toStdString());

        const std::string card =
            vcard::WriteCard(entry, "Pioneers", Options(version, codec.Page()));
        const vcard::CReadResult read = vcard::ReadCards(card);
        QCOMPARE(read.cards.size(), std::size_t(1));
        QVERIFY(read.report.problems.isEmpty());
        const vcard::CCard& back = read.cards[0];
        // The group returns as the only category, and having no extras shows that every value
        // found its field.
        QCOMPARE(back.categories, QStringList{"Pioneers"});
        QVERIFY(back.extras.empty());
        QCOMPARE(back.photos.size(), std::size_t(1));

        // The temporary folder, together with the saved picture, is removed when folder goes out
        // of scope.
        QTemporaryDir folder;
        const QString saved = vcard::SavePhoto(back.photos[0], folder.path(), back.fullName);
        // The file is named after the card's full name, with the extension for the picture's type.
        QCOMPARE(saved, folder.filePath("Grace Hopper.jpg"));
        COMPARE_BYTES(ReadBytes(saved), ReadBytes(PicturePath("colour_33x24.jpg")));

        // The entry rebuilt from the card must equal the one that was written, except that its
        // picture now points at the saved file.
        CEntry expected = entry;
        expected.SetPicture(saved.toStdString());
        const CEntry imported = vcard::EntryOfCard(back, codec, "Pioneers", saved);
        for (int f = 0; f < CEntry::kFieldCount; ++f)
            QCOMPARE(imported.Get(CEntry::Field(f)), expected.Get(CEntry::Field(f)));
    }
};

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(TestVCardWriter)
#include "tst_vcardwriter.moc"
