/*
 * Checks the vCard reader, first from bytes to cards and then from cards to book entries. Sample
 * files, one-line cards built by Card, and hand-made broken inputs all go through
 * vcard::ReadCards. Fields flattens each card to text so that a test compares a whole card in one
 * QCOMPARE. CheckEntries takes a read further: each card becomes an entry, which is written as 4.0
 * and 3.0, read again and turned back into an entry that must match field for field.
 * anyBytesReadSafely runs that check over every prefix of the samples and over thousands of
 * damaged copies, in both code pages.
 */
#include "TestFiles.h"
#include "VCardSamples.h"
#include "store/DataFileFormat.h"
#include "store/TextCodec.h"
#include "vcard/VCardEntry.h"
#include "vcard/VCardReader.h"
#include "vcard/VCardWriter.h"

#include <QStringDecoder>
#include <QTest>

using namespace orvtest;

namespace {

// Every field a card gave, one "name: value" line each, empty ones left out, so a
// whole card compares in one step.
QString Fields(const vcard::CCard& card) {
    // Lines follow a fixed field order, so the expected strings in the tests list their fields in
    // this same order.
    QStringList lines;
    const auto add = [&](const char* name, const QString& value) {
        // An empty value adds no line, so a card with no company has no "company:" line at all.
        if (!value.isEmpty())
            lines << QLatin1String(name) + QStringLiteral(": ") + value;
    };
    add("first", card.firstName);
    add("last", card.lastName);
    add("company", card.companyName);
    add("home", card.homePhone);
    add("work", card.workPhone);
    add("fax", card.faxNumber);
    add("pager", card.pagerNumber);
    add("mobile", card.mobilePhone);
    add("street", card.streetAddress);
    add("city", card.city);
    add("state", card.state);
    add("zip", card.zipCode);
    add("country", card.country);
    add("email", card.emailAddress);
    add("homepage", card.homepage);
    add("note", card.note);
    add("full", card.fullName);
    // Categories are joined with '|', so {"Friends", "Work"} gives "categories: Friends|Work"; an
    // empty list joins to an empty string and is left out.
    add("categories", card.categories.join(QLatin1Char('|')));
    // Each picture shows as its type and its byte count, such as "photo: jpeg 171", and never as
    // its bytes.
    for (const vcard::CPhoto& photo : card.photos)
        add("photo",
            QString::fromStdString(photo.type) + QStringLiteral(" %1").arg(photo.bytes.size()));
    // Extras are written even when their value is empty, and the leading "+ " sets them apart from
    // the fields above.
    for (const auto& [label, value] : card.extras)
        lines << QStringLiteral("+ ") + label + QStringLiteral(": ") + value;
    return lines.join(QLatin1Char('\n'));
}

// Wraps property lines in BEGIN, VERSION and END with CR LF ends; the lines passed in must end in
// CR LF themselves, as "FN:A\r\n" + line + "\r\n" does in valuesAreDecoded.
std::string Card(const std::string& version, const std::string& lines) {
    return "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + lines + "END:VCARD\r\n";
}

// One sample per vCard version, shared by MutatedFiles and anyBytesReadSafely.
const QStringList kSamples{"outlook-2.1.vcf", "apple-3.0.vcf", "modern-4.0.vcf"};

// Sample files with bytes changed at random, many of them ones vCard gives a meaning to.
std::vector<std::string> MutatedFiles(int count) {
    std::vector<std::string> samples;
    for (const QString& name : kSamples)
        samples.push_back(ReadBytes(VCardPath(name)));
    // The length 17 is given explicitly because the list holds a NUL byte, which would end the
    // list early if the literal were read as a C string.
    static constexpr std::string_view kInteresting(":;,=\\\r\n \t.\"^\x00\x01\x80\xc3\xff", 17);
    return orvtest::MutatedCopies(samples, count, kInteresting, 15);
}

// Whatever a card held, its entry is one the book can keep, and writing it and
// reading it back gives the same entry. Empty when so, else what went wrong.
QString CheckEntries(const vcard::CReadResult& read, const TextCodec& codec) {
    for (const vcard::CCard& card : read.cards) {
        // Every card is turned into an entry under the group name "Group", and the round trip
        // below writes and reads that same group.
        const CEntry entry = vcard::EntryOfCard(card, codec, QStringLiteral("Group"));
        // EntryOfCard falls back to the e-mail address or "(no name)", as cardsBecomeEntries
        // shows, so a nameless entry here counts as a failure.
        if (entry.IsNameless())
            return QStringLiteral("a nameless entry");
        for (int f = 0; f < CEntry::kFieldCount; ++f) {
            const std::string_view text = entry.Get(CEntry::Field(f));
            for (const char byte : text) {
                // Only the note may hold CR or LF, because multi-line notes are stored with CR LF;
                // a reserved byte in any other field, or any other reserved byte in the note,
                // fails the card.
                const bool lineBreak =
                    CEntry::Field(f) == CEntry::Field::Note && (byte == '\r' || byte == '\n');
                if (datafile::IsReservedByte(byte) && !lineBreak)
                    return QStringLiteral("a reserved byte in field %1").arg(f);
            }
        }
        // The entry is written in both 4.0 and 3.0 in the codec's page, so a value that only one
        // version's escaping would alter is still caught.
        for (const vcard::Version version : {vcard::Version::V4, vcard::Version::V3}) {
            vcard::CWriteOptions options;
            options.version = version;
            options.page = codec.Page();
            const vcard::CReadResult again =
                vcard::ReadCards(vcard::WriteCard(entry, "Group", options));
            // A written card must read back as exactly one card with no problems; otherwise the
            // check stops before any field is compared.
            if (again.cards.size() != 1 || !again.report.problems.isEmpty())
                return QStringLiteral("the written card did not read back");
            const CEntry back = vcard::EntryOfCard(again.cards[0], codec, QStringLiteral("Group"));
            for (int f = 0; f < CEntry::kFieldCount; ++f) {
                const CEntry::Field field = CEntry::Field(f);
                // Fields are compared as stored bytes, and the message shows both values through
                // the codec so that a Windows-1252 value prints readably.
                if (back.Get(field) != entry.Get(field))
                    return QStringLiteral("field %1 changed on the way: [%2] became [%3]")
                        .arg(f)
                        .arg(codec.ToUi(entry.Get(field)), codec.ToUi(back.Get(field)));
            }
        }
    }
    // An empty string means every card passed; on a failure only the first fault is returned and
    // the remaining cards are not checked.
    return {};
}

} // namespace

// Reader tests; QTest runs each slot once per row added by its _data companion.
class TestVCardReader : public QObject {
    Q_OBJECT

private slots:
    // Cards as other programs write them, each field where it belongs and the rest
    // among the extras.
    void realWorldShapes_data() {
        // Each row names a sample and gives one Fields string per card in the file, in the order
        // the cards appear.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected");
        // The 2.1 sample holds two cards, so its list has two strings; the second card has only a
        // company and a work phone, and its full name repeats the company.
        QTest::newRow("2.1 quoted-printable")
            << "outlook-2.1.vcf"
            << QStringList{
                   QString::fromUtf8(
                       "first: Jürgen\nlast: Müller\ncompany: Acme GmbH, Vertrieb\n"
                       "home: +49 30 7654321\nwork: +49 30 1234567\nfax: +49 30 1234568\n"
                       "pager: +49 30 99\nmobile: +49 170 1111111\nstreet: Straße 1\n"
                       "city: Berlin\nzip: 10115\ncountry: Deutschland\n"
                       "email: juergen@example.de\nhomepage: http://www.example.de/\n"
                       "note: Erste Zeile\nZweite Zeile mit ü und einer recht langen Zeile, "
                       "die weich umbrochen ist.\nfull: Dr. Jürgen Müller\nphoto: jpeg 171\n"
                       "+ Name prefix: Dr.\n+ Address label (work): Straße 1\n10115 Berlin\n"
                       "+ Birthday: 19700101"),
                   "company: Example Corp\nwork: 555-0100\nfull: Example Corp"};
        QTest::newRow("3.0 folded, item labels")
            << "apple-3.0.vcf"
            << QStringList{
                   "first: Johnny\nlast: Appleseed\ncompany: Apple Inc.\nhome: +1 408 555 0103\n"
                   "work: +1 408 555 0100\nmobile: +1 408 555 0101\n"
                   "street: 1 Infinite Loop, Building 2\ncity: Cupertino\nstate: CA\nzip: 95014\n"
                   "country: United States\nemail: johnny_appleseed@mac.com\n"
                   "homepage: http://www.apple.com/\n"
                   "note: A note with a comma, a semicolon; a backslash \\ and\na second line that "
                   "is "
                   "folded across two lines.\nfull: Johnny Appleseed\ncategories: Friends|Work\n"
                   "+ E-mail (home): johnny@example.com\n+ Phone (Mobile): +1 408 555 0102\n"
                   "+ X-ABADR: us\n+ Related name (Spouse): Jane Appleseed\n"
                   "+ X-SOCIALPROFILE (twitter): http://twitter.com/johnny"};
        // When several telephones share a type, the first fills the field and the others go to
        // extras, such as "Phone (cell)".
        QTest::newRow("4.0 several telephones, photo")
            << "modern-4.0.vcf"
            << QStringList{
                   "first: Grace Murray\nlast: Hopper\ncompany: US Navy\nhome: +1-202-555-0101\n"
                   "work: +1-202-555-0100\nfax: +1 202 555 0104\npager: +1 202 555 0105\n"
                   "mobile: +1 202 555 0102\nstreet: 1 Main St\ncity: Arlington\nstate: VA\n"
                   "zip: 22201\ncountry: USA\nemail: grace@navy.example\n"
                   "homepage: https://example.org/grace\nnote: Wrote the first compiler.\n"
                   "full: Grace Hopper\ncategories: Pioneers\nphoto: jpeg 171\n"
                   "+ Name prefix: Rear Admiral\n+ Phone (cell): +1 202 555 0103\n"
                   "+ Phone (text): +1 202 555 0106\n+ E-mail (home): grace@home.example\n"
                   "+ Birthday: 19061209\n+ Title: Rear Admiral"};
    }
    void realWorldShapes() {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        // The file goes in as raw bytes, and the reader itself works out the charset and the line
        // ends.
        const vcard::CReadResult read = vcard::ReadCards(ReadBytes(VCardPath(file)));
        // A sample must read with no problems, and the report's card count must match both the
        // cards returned and the expected list.
        QCOMPARE(read.report.problems, QStringList());
        QCOMPARE(read.report.cards, int(expected.size()));
        QCOMPARE(read.cards.size(), std::size_t(expected.size()));
        for (std::size_t i = 0; i < read.cards.size(); ++i)
            QCOMPARE(Fields(read.cards[i]), expected[qsizetype(i)]);
        // Each card that has a picture must carry exactly the bytes of the grey 13x8 test picture;
        // only the first picture of each card is compared.
        for (const vcard::CCard& card : read.cards) {
            if (!card.photos.empty())
                COMPARE_BYTES(card.photos[0].bytes, ReadBytes(PicturePath("grey_13x8.jpg")));
        }
    }

    // One value, in each version's way of writing it.
    void valuesAreDecoded_data() {
        // version is the VERSION value, line is the raw property line, and note is what the card's
        // note must hold after decoding.
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("note");
        // "\,", "\;" and "\\" become a comma, a semicolon and a backslash, and both "\n" and "\N"
        // become a line break, so the value reads as "a,b;c\d", then "e", then "f".
        QTest::newRow("escapes") << QByteArray("3.0") << QByteArray("NOTE:a\\,b\\;c\\\\d\\ne\\Nf")
                                 << "a,b;c\\d\ne\nf";
        // A backslash before any other letter is kept together with that letter, so a path such as
        // C:\temp\x comes through unchanged.
        QTest::newRow("unknown escape kept")
            << QByteArray("4.0") << QByteArray("NOTE:C:\\temp\\x") << "C:\\temp\\x";
        // Unfolding removes the CR LF and exactly one blank or tab after it, so a tab gives
        // "abcd", while two spaces leave one behind as "ab cd".
        QTest::newRow("fold with a tab")
            << QByteArray("4.0") << QByteArray("NOTE:ab\r\n\tcd") << "abcd";
        QTest::newRow("fold keeps a second blank")
            << QByteArray("4.0") << QByteArray("NOTE:ab\r\n  cd") << "ab cd";
        // A bare LF line end folds just as CR LF does.
        QTest::newRow("bare LF line ends")
            << QByteArray("3.0") << QByteArray("NOTE:ab\n cd") << "abcd";
        // In quoted-printable, "=3D" is '=', an "=" at the end of a line is a soft break that
        // joins "c" to what follows, and "=0D=0A" gives one line break, so the note is "a=bc",
        // then "d".
        QTest::newRow("quoted-printable soft breaks")
            << QByteArray("2.1")
            << QByteArray("NOTE;ENCODING=QUOTED-PRINTABLE:a=3Db=\r\nc=0D=0A=\r\nd") << "a=bc\nd";
        // QUOTED-PRINTABLE may stand alone without ENCODING=, and CHARSET=UTF-8 turns the three
        // decoded bytes into one character.
        QTest::newRow("bare quoted-printable, UTF-8")
            << QByteArray("2.1") << QByteArray("NOTE;QUOTED-PRINTABLE;CHARSET=UTF-8:=E2=98=8E")
            << QString::fromUtf8("☎");
        // The charset is applied after quoted-printable decoding, so byte 0x80 read as
        // windows-1252 becomes the euro sign.
        QTest::newRow("charset windows-1252")
            << QByteArray("2.1")
            << QByteArray("NOTE;CHARSET=windows-1252;ENCODING=QUOTED-PRINTABLE:=80 5")
            << QString::fromUtf8("€ 5");
        // With no charset, a byte that is not valid UTF-8 still reads here as the é of the
        // expected "Café".
        QTest::newRow("no charset, not UTF-8")
            << QByteArray("2.1") << QByteArray("NOTE:Caf\xe9") << QString::fromUtf8("Café");
        // An unknown charset name does not stop the value: its bytes, valid UTF-8 here, read as
        // "Café".
        QTest::newRow("unknown charset")
            << QByteArray("2.1") << QByteArray("NOTE;CHARSET=X-NONE:Caf\xc3\xa9")
            << QString::fromUtf8("Café");
        // Two NOTE lines are joined into one note with a line break between them.
        QTest::newRow("several notes")
            << QByteArray("3.0") << QByteArray("NOTE:one\r\nNOTE:two") << "one\ntwo";
        // Property names match in any letter case, and a group prefix such as "item7." before the
        // name is passed over.
        QTest::newRow("lower-case names, group")
            << QByteArray("3.0") << QByteArray("item7.note:hi") << "hi";
    }
    void valuesAreDecoded() {
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, line);
        QFETCH(QString, note);
        const vcard::CReadResult read =
            vcard::ReadCards(Card(version.toStdString(), "FN:A\r\n" + line.toStdString() + "\r\n"));
        QCOMPARE(read.cards.size(), std::size_t(1));
        QCOMPARE(read.cards[0].note, note);
    }

    // Files that are broken or odd: what can be read is read, and what could not be
    // is told.
    void brokenFiles_data() {
        // bytes is the whole file, names lists the full names of the expected cards in order, and
        // problems is how many problems the report must list.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("problems");
        // Empty input, text with no BEGIN and binary junk give no cards and no problems, since no
        // card was ever begun.
        QTest::newRow("empty") << QByteArray() << QStringList() << 0;
        QTest::newRow("plain text")
            << QByteArray("Dear Sir,\r\nno cards here.\r\n") << QStringList() << 0;
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01:;\x00", 7) << QStringList() << 0;
        // A card cut off before its END is still kept, and one problem is reported.
        QTest::newRow("no END") << QByteArray("BEGIN:VCARD\r\nFN:Ada\r\nNOTE:x")
                                << QStringList{"Ada"} << 1;
        // A line without a colon does not end the card; it costs one problem and the card is kept.
        QTest::newRow("line without colon")
            << QByteArray("BEGIN:VCARD\r\nFN:Ada\r\nthis is no property\r\nEND:VCARD\r\n")
            << QStringList{"Ada"} << 1;
        // An END before any BEGIN and junk between the cards give one problem in all here, and the
        // lower-case second card is read like the first.
        QTest::newRow("END first, junk between")
            << QByteArray("END:VCARD\r\nBEGIN:VCARD\r\nFN:Ada\r\nEND:VCARD\r\njunk\r\n"
                          "begin:vcard\r\nfn:Bob\r\nend:vcard")
            << QStringList{"Ada", "Bob"} << 1;
        // Bare CR line ends are enough to split the lines.
        QTest::newRow("CR line ends")
            << QByteArray("BEGIN:VCARD\rFN:Ada\rEND:VCARD\r") << QStringList{"Ada"} << 0;
        // The card nested in AGENT is not counted as a card of its own; only the outer card is
        // returned.
        QTest::newRow("nested agent card")
            << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Ada\r\nAGENT:\r\nBEGIN:VCARD\r\n"
                          "FN:Bob\r\nEND:VCARD\r\nEND:VCARD\r\n")
            << QStringList{"Ada"} << 0;
        // A UTF-8 byte order mark before BEGIN is passed over.
        QTest::newRow("UTF-8 byte order mark")
            << QByteArray("\xEF\xBB\xBF"
                          "BEGIN:VCARD\r\nFN:Ada\r\nEND:VCARD\r\n")
            << QStringList{"Ada"} << 0;
        // The FF FE mark is placed in front of the encoder's output, so the reader must recognise
        // UTF-16 little-endian from those two bytes and decode the name with its ë.
        QStringEncoder utf16(QStringConverter::Utf16LE);
        QTest::newRow("UTF-16 with byte order mark")
            << QByteArray("\xFF\xFE") + QByteArray(utf16.encode(QString::fromUtf8(
                                            "BEGIN:VCARD\r\nFN:Zoë\r\nEND:VCARD\r\n")))
            << QStringList{QString::fromUtf8("Zoë")} << 0;
    }
    void brokenFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        QFETCH(int, problems);
        const vcard::CReadResult read = vcard::ReadCards(bytes.toStdString());
        // Cards are compared by full name only, in the order they were read.
        QStringList read_names;
        for (const vcard::CCard& card : read.cards)
            read_names << card.fullName;
        QCOMPARE(read_names, names);
        QCOMPARE(read.report.cards, int(names.size()));
        // Only the number of problems is checked, not their wording.
        QCOMPARE(read.report.problems.size(), problems);
    }

    // What no field holds is kept, and a line that could not be read too.
    void nothingReadIsDropped() {
        // One card holding one of each thing that has no field, or only one field: a nested agent
        // card, extra phones, homepages and addresses, a custom property, a logo, a photo given by
        // URL and a line with no colon.
        const vcard::CReadResult read = vcard::ReadCards(
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lovelace;Ada\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:Bob\r\n"
            "END:VCARD\r\nTEL;CAR:1\r\nTEL:2\r\nTEL;HOME:3\r\nURL:a\r\nURL:b\r\n"
            "ADR;HOME:;;1 Main;X;;;\r\nADR;WORK:;;2 Side;Y;;;Z\r\nX-CUSTOM;FOO=bar:value\r\n"
            "LOGO;ENCODING=BASE64:QUJD\r\nPHOTO;VALUE=URL:http://x/y.jpg\r\n"
            "stray text\r\nEND:VCARD\r\n");
        QCOMPARE(read.cards.size(), std::size_t(1));
        // N gives the last name and then the first; the first TEL fills home and the other two
        // become extras, labelled by their parameter if they have one; the first URL and ADR fill
        // fields, and the second of each becomes an extra, with its address parts joined by "; ";
        // X-CUSTOM loses its parameter; the logo's four base64 characters count as 3 bytes, which
        // are not kept; and the stray line becomes "Unreadable line".
        QCOMPARE(Fields(read.cards[0]),
                 QStringLiteral("first: Ada\nlast: Lovelace\nhome: 1\nstreet: 1 Main\ncity: X\n"
                                "homepage: a\n+ Agent: Bob\n+ Phone: 2\n+ Phone (home): 3\n"
                                "+ Homepage: b\n+ Address (work): 2 Side; Y; ; ; Z\n"
                                "+ X-CUSTOM: value\n+ Logo: (3 bytes of inline data, not kept)\n"
                                "+ Photo: http://x/y.jpg\n+ Unreadable line: stray text"));
        // Only the stray line counts as a problem; everything else is kept without one.
        QCOMPARE(read.report.problems.size(), 1);
    }

    // The entry a card gives: extras in the note under their heading, categories
    // other than the group's, more pictures at their paths; always a name.
    void cardsBecomeEntries() {
        vcard::CCard card;
        card.lastName = QStringLiteral("Lovelace");
        card.note = QStringLiteral("Line one\nLine two\n");
        card.categories = QStringList{"Friends", "Math"};
        card.extras = {{"Birthday", "1815-12-10"}, {"Address label", "1 Main\nLondon"}};
        card.streetAddress = QStringLiteral("1 Main\tSt\x01");
        // "Friends" is the group, so it is left out of the categories written into the note; the
        // first path becomes the picture, and the list holds the further pictures.
        const CEntry entry =
            vcard::EntryOfCard(card, TextCodec(), QStringLiteral("Friends"),
                               QStringLiteral("/p/a.jpg"), QStringList{"/p/a (2).jpg"});
        // With only a last name given, that name becomes the first name and the last name stays
        // empty.
        QCOMPARE(entry.GetFirstName(), std::string("Lovelace"));
        QCOMPARE(entry.GetLastName(), std::string());
        // The tab becomes a space and the control byte 0x01 is removed, giving "1 Main St".
        QCOMPARE(entry.GetStreetAddress(), std::string("1 Main St"));
        QCOMPARE(entry.GetPicture(), std::string("/p/a.jpg"));
        // The note keeps its own lines, now ending in CR LF, followed by a blank line, the "From
        // vCard:" heading and one "label: value" line per extra. A value's second line is indented
        // by two spaces, only "Math" remains of the categories, each further picture gets a
        // "Photo:" line, and the last line has no CR LF.
        QCOMPARE(entry.GetNote(), std::string("Line one\r\nLine two\r\n\r\nFrom vCard:\r\n"
                                              "Birthday: 1815-12-10\r\n"
                                              "Address label: 1 Main\r\n  London\r\n"
                                              "Categories: Math\r\nPhoto: /p/a (2).jpg"));

        vcard::CCard bare;
        bare.emailAddress = QStringLiteral("who@example.org");
        // With no name, the e-mail address stands in as the first name; with nothing at all, "(no
        // name)" does.
        QCOMPARE(vcard::EntryOfCard(bare, TextCodec(), {}).GetFirstName(),
                 std::string("who@example.org"));
        QCOMPARE(vcard::EntryOfCard(vcard::CCard(), TextCodec(), {}).GetFirstName(),
                 std::string("(no name)"));

        // A book of the old code page gets '?' for what it cannot hold.
        vcard::CCard far;
        far.firstName = QString::fromUtf8("Zoë 李");
        // ë fits Windows-1252 and is stored as the byte 0xEB, while the CJK character does not fit
        // and becomes '?'.
        QCOMPARE(vcard::EntryOfCard(far, TextCodec(CodePage::Windows1252), {}).GetFirstName(),
                 std::string("Zo\xeb ?"));
        // Unstorable returns the characters the code page cannot hold, here just the one that was
        // replaced by '?'.
        QCOMPARE(TextCodec(CodePage::Windows1252).Unstorable(vcard::CardTexts(far)),
                 QString::fromUtf8("李"));
    }

    // Any bytes at all: every prefix of the samples and thousands of damaged copies
    // read without fault, and every card read gives an entry the book can keep and
    // write back unchanged.
    void anyBytesReadSafely() {
        for (const QString& name : kSamples) {
            const std::string sample = ReadBytes(VCardPath(name));
            // n runs from 0 up to the full size, so the empty input and the whole file are both
            // checked, along with every cut that falls inside a line, a fold or an escape.
            for (std::size_t n = 0; n <= sample.size(); ++n) {
                const QString fault =
                    CheckEntries(vcard::ReadCards(sample.substr(0, n)), TextCodec());
                QVERIFY2(fault.isEmpty(),
                         qPrintable(name + " prefix " + QString::number(n) + ": " + fault));
            }
        }
        // 3000 damaged copies are checked; even rounds use a UTF-8 book and odd rounds a
        // Windows-1252 one, so each codec sees half of them.
        const std::vector<std::string> mutated = MutatedFiles(3000);
        for (std::size_t round = 0; round < mutated.size(); ++round) {
            const vcard::CReadResult read = vcard::ReadCards(mutated[round]);
            const TextCodec codec(round % 2 ? CodePage::Windows1252 : CodePage::Utf8);
            const QString fault = CheckEntries(read, codec);
            QVERIFY2(fault.isEmpty(), qPrintable("round " + QString::number(round) + ": " + fault));
        }
    }
};

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(TestVCardReader)
#include "tst_vcardreader.moc"
