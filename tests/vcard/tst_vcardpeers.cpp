/*
 * Checks the vCard reader and writer against other programs run in a throwaway home by CPeerHome.
 * Python3-vobject (through helper scripts), khard and abook read cards written from three sample
 * entries in vCard 4.0 and 3.0, and cards those programs write are read back into entries. Samples
 * supplies the entries with their groups, Cards joins their cards into one byte string, and
 * ImportOne reads a file that must hold exactly one card. Each test compares a peer's output field
 * by field with the entry, through TextCodec for text as the interface shows it.
 */
#include "PeerHome.h"
#include "TestFiles.h"
#include "VCardSamples.h"
#include "store/TextCodec.h"
#include "vcard/VCardEntry.h"
#include "vcard/VCardReader.h"
#include "vcard/VCardWriter.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace orvtest;

// Lets vcard::Version be a column of the data-driven tests and be read with QFETCH.
Q_DECLARE_METATYPE(vcard::Version)

// Other address books of Debian against Orvanta's cards: python3-vobject, khard and
// abook read what Orvanta writes, and Orvanta reads what they write.

namespace {

// An entry with the group it is written under; the group becomes the card's categories and goes
// into its UID.
struct Sample {
    CEntry entry;
    std::string group;
};

// Grace with every field and a picture, a firm with only a company, and a person
// whose names and long note go beyond ASCII.
std::vector<Sample> Samples() {
    // The picture is given as a file path, and its bytes are read again from that path when the
    // photo is checked.
    CEntry grace = FullEntry();
    grace.SetPicture(PicturePath("grey_13x8.jpg").toStdString());
    CEntry firm;
    firm.SetCompanyName("Acme, Inc.; Widgets");
    firm.SetWorkPhone("+1 555 0199");
    CEntry zoe;
    zoe.SetFirstName("Zo\xc3\xab");
    zoe.SetLastName("\xc3\x98rsted");
    zoe.SetMobilePhone("+45 20 00 00 00");
    zoe.SetEmailAddress("zoe@example.dk");
    std::string note;
    // Twelve lines ending in CR LF and a last one without, so the note spans thirteen lines with
    // characters beyond ASCII.
    for (int i = 0; i < 12; ++i)
        note += "Linje " + std::to_string(i) +
                ": bl\xc3\xa5"
                "b\xc3\xa6rgr\xc3\xb8"
                "d \xe2\x98\x95\r\n";
    zoe.SetNote(note + "slut");
    // The order matters: vobjectReadsWhatOrvantaWrites pairs the i-th card read with the i-th
    // sample.
    return {{grace, "Pioneers"}, {firm, "Business"}, {zoe, "Venner"}};
}

QString Utf8(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// Fields are held as bytes; ToUi turns them into the text a peer's output is compared with.
QString Field(const CEntry& entry, CEntry::Field field) {
    return TextCodec().ToUi(entry.Get(field));
}

// The samples' cards one after another in one byte string, in sample order.
std::string Cards(vcard::Version version) {
    vcard::CWriteOptions options;
    options.version = version;
    std::string bytes;
    for (const Sample& sample : Samples())
        bytes += vcard::WriteCard(sample.entry, sample.group, options);
    return bytes;
}

// Debian's own interpreter, which python3-vobject is installed for.
QString Python() {
    // Falls back to whatever python3 is found on the PATH.
    return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                             : QStringLiteral("python3");
}

// ORV_VCARD_TEST_DIR is a string literal, joined with "/" at compile time.
QString Script(const char* name) {
    return QStringLiteral(ORV_VCARD_TEST_DIR "/") + QLatin1String(name);
}

// abook's own file as key=value lines of its first entry.
QMap<QString, QString> AbookEntry(const QByteArray& text) {
    QMap<QString, QString> values;
    bool inEntry = false;
    // A line starting with [ opens a section, and only lines inside [0] are kept; a key=value line
    // splits at its first =, so a value may itself hold =, and a repeated key keeps its last
    // value.
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith('['))
            inEntry = line.trimmed() == "[0]";
        else if (inEntry && line.contains('='))
            values[QString::fromUtf8(line.left(line.indexOf('=')))] =
                QString::fromUtf8(line.mid(line.indexOf('=') + 1));
    }
    return values;
}

// The entry Orvanta makes of the only card of a file.
CEntry ImportOne(const std::string& bytes, const QString& group) {
    // Any count but one, zero included, gives a default entry, which then fails the caller's
    // comparisons.
    const vcard::CReadResult read = vcard::ReadCards(bytes);
    if (read.cards.size() != 1)
        return {};
    return vcard::EntryOfCard(read.cards[0], TextCodec(), group);
}

} // namespace

class TestVCardPeers : public QObject {
    Q_OBJECT

private slots:
    // python3-vobject parses every card and gives back the values written.
    void vobjectReadsWhatOrvantaWrites_data() {
        QTest::addColumn<vcard::Version>("version");
        QTest::newRow("4.0") << vcard::Version::V4;
        QTest::newRow("3.0") << vcard::Version::V3;
    }
    void vobjectReadsWhatOrvantaWrites() {
        QFETCH(vcard::Version, version);
        CPeerHome peer;
        const QString file = peer.home.filePath("cards.vcf");
        WriteBytes(file, Cards(version));
        bool ok = false;
        // The script prints a JSON array with one object per card; a failure of Python or the
        // script leaves ok false.
        const QByteArray json = peer.Run(Python(), {Script("read_with_vobject.py"), file}, &ok);
        QVERIFY(ok);
        const QJsonArray cards = QJsonDocument::fromJson(json).array();
        const std::vector<Sample> samples = Samples();
        // Equal counts are needed before the loop indexes samples by each card's position.
        QCOMPARE(cards.size(), qsizetype(samples.size()));
        using F = CEntry::Field;
        for (qsizetype i = 0; i < cards.size(); ++i) {
            const QJsonObject card = cards[i].toObject();
            const CEntry& entry = samples[std::size_t(i)].entry;
            const QString group = Utf8(samples[std::size_t(i)].group);
            QCOMPARE(card["version"].toString(),
                     version == vcard::Version::V4 ? QStringLiteral("4.0") : QStringLiteral("3.0"));
            // The expected formatted name is first and last name joined, or the company when both
            // are empty, as for the company-only sample.
            const QString full =
                (Field(entry, F::FirstName) + ' ' + Field(entry, F::LastName)).trimmed();
            QCOMPARE(card["fn"].toString(), full.isEmpty() ? Field(entry, F::CompanyName) : full);
            // N is compared as family name then given name, nothing more.
            QCOMPARE(card["n"].toArray(),
                     (QJsonArray{Field(entry, F::LastName), Field(entry, F::FirstName)}));
            if (!Field(entry, F::CompanyName).isEmpty())
                QCOMPARE(card["org"].toArray(), QJsonArray{Field(entry, F::CompanyName)});
            QJsonArray phones;
            // Expected types per telephone field, in the order the card must list them; empty
            // fields add nothing, so the company-only sample expects just its work number.
            const std::pair<F, QStringList> kinds[] = {{F::WorkPhone, {"voice", "work"}},
                                                       {F::HomePhone, {"home", "voice"}},
                                                       {F::FaxNumber, {"fax"}},
                                                       {F::PagerNumber, {"pager"}},
                                                       {F::MobilePhone, {"cell"}}};
            for (const auto& [field, types] : kinds) {
                if (!Field(entry, field).isEmpty())
                    phones.append(
                        QJsonArray{Field(entry, field), QJsonArray::fromStringList(types)});
            }
            QCOMPARE(card["tel"].toArray(), phones);
            // The address is checked only when a city is set, as street, city, state, zip and
            // country in that order.
            if (!Field(entry, F::City).isEmpty())
                QCOMPARE(card["adr"].toArray(),
                         (QJsonArray{Field(entry, F::StreetAddress), Field(entry, F::City),
                                     Field(entry, F::State), Field(entry, F::ZipCode),
                                     Field(entry, F::Country)}));
            if (!Field(entry, F::EmailAddress).isEmpty())
                QCOMPARE(card["email"].toString(), Field(entry, F::EmailAddress));
            if (!Field(entry, F::Homepage).isEmpty())
                QCOMPARE(card["url"].toString(), Field(entry, F::Homepage));
            if (!Field(entry, F::Note).isEmpty())
                QCOMPARE(card["note"].toString(), Field(entry, F::Note));
            QCOMPARE(card["categories"].toArray(), QJsonArray{group});
            // The UID comes from the entry and its group through CardUid, and vobject must see
            // exactly that text.
            QCOMPARE(card["uid"].toString(), vcard::CardUid(entry, samples[std::size_t(i)].group));
            // An entry without a picture expects an empty photo, since the base64 of no bytes is
            // empty.
            const std::string picture = Field(entry, F::Picture).isEmpty()
                                            ? std::string()
                                            : ReadBytes(Field(entry, F::Picture));
            // In 3.0 the photo must be the picture's bytes in base64; in 4.0 only a prefix of the
            // reported value is checked.
            if (version == vcard::Version::V3 || picture.empty())
                QCOMPARE(card["photo"].toString().toLatin1(),
                         QByteArray::fromStdString(picture).toBase64());
            else
                QVERIFY(card["photo"].toString().startsWith("cut:data:image/"));
        }
    }

    // What an entry has no field for (a birthday, a title, a second e-mail, more
    // telephones) comes in from a card and goes out again as the same properties,
    // with their types, for vobject as for Orvanta.
    void extrasGoOutAsProperties_data() {
        QTest::addColumn<vcard::Version>("version");
        QTest::newRow("4.0") << vcard::Version::V4;
        QTest::newRow("3.0") << vcard::Version::V3;
    }
    void extrasGoOutAsProperties() {
        QFETCH(vcard::Version, version);
        // The card read is always 3.0; only the version it is written back out in varies.
        const std::string card =
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lovelace;Ada;;Countess;\r\nFN:Ada Lovelace\r\n"
            "BDAY:1815-12-10\r\nTITLE:Analyst\r\nNICKNAME:Ada\r\n"
            "EMAIL;TYPE=INTERNET,HOME:ada@home.example\r\nEMAIL;TYPE=INTERNET,WORK:ada@work."
            "example\r\n"
            "TEL;TYPE=CELL:1\r\nTEL;TYPE=CELL:2\r\nTEL;TYPE=WORK,VOICE:3\r\nTEL;TYPE=WORK:4\r\n"
            "UID:card-1@phone\r\nEND:VCARD\r\n";
        const CEntry entry = ImportOne(card, QStringLiteral("Friends"));
        vcard::CWriteOptions options;
        options.version = version;
        const std::string written = vcard::WriteCard(entry, "Friends", options);
        // Back into Orvanta: the same entry.
        QVERIFY(ImportOne(written, QStringLiteral("Friends")) == entry);

        CPeerHome peer;
        const QString file = peer.home.filePath("extras.vcf");
        WriteBytes(file, written);
        bool ok = false;
        const QByteArray json = peer.Run(Python(), {Script("read_with_vobject.py"), file}, &ok);
        QVERIFY(ok);
        const QJsonObject read = QJsonDocument::fromJson(json).array().at(0).toObject();
        QCOMPARE(read["uid"].toString(), QStringLiteral("card-1@phone"));
        // Each item reads NAME:types=value, as in the expected list below.
        const QStringList props = read["props"].toVariant().toStringList();
        // Expected types of the home e-mail: internet in 3.0, none in 4.0; home is gone in both,
        // while the work e-mail keeps work.
        const QString home = version == vcard::Version::V3 ? QStringLiteral("internet") : QString();
        QCOMPARE(props,
                 (QStringList{"BDAY:=1815-12-10", "EMAIL:" + home + "=ada@home.example",
                              "EMAIL:work=ada@work.example", "NICKNAME:=Ada", "TEL:cell=1",
                              "TEL:cell=2", "TEL:voice,work=3", "TEL:work=4", "TITLE:=Analyst"}));
    }

    // khard lists every card of a folder of exported cards, and their numbers.
    void khardListsAFolderOfCards() {
        CPeerHome peer;
        QDir(peer.home.path()).mkdir("cards");
        const QString folder = peer.home.filePath("cards");
        const std::vector<Sample> samples = Samples();
        QStringList expected;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            vcard::CWriteOptions options;
            // Odd-numbered samples are written as 3.0 and even ones as 4.0, so khard reads both
            // versions from one folder.
            options.version = i % 2 ? vcard::Version::V3 : vcard::Version::V4;
            WriteBytes(folder + QStringLiteral("/%1.vcf").arg(i),
                       vcard::WriteCard(samples[i].entry, samples[i].group, options));
            // The UIDs expected in khard's first column.
            expected << vcard::CardUid(samples[i].entry, samples[i].group);
        }
        const QString config = peer.KhardConfig(folder);
        bool ok = false;
        QByteArray errors;
        // With --parsable each line is tab-separated, UID first and name second; lines with fewer
        // than two columns, like the empty one after the last newline, are skipped.
        const QByteArray list =
            peer.Run("khard", {"-c", config, "list", "--parsable"}, &ok, &errors);
        QVERIFY(ok);
        // Any text on khard's standard error fails the test, so a warning about one card counts as
        // a failure.
        QCOMPARE(errors, QByteArray());
        QStringList uids;
        QStringList names;
        for (const QByteArray& line : list.split('\n')) {
            const QList<QByteArray> columns = line.split('\t');
            if (columns.size() >= 2) {
                uids << QString::fromUtf8(columns[0]);
                names << QString::fromUtf8(columns[1]);
            }
        }
        // Both sides are sorted, so khard's listing order plays no part.
        uids.sort();
        expected.sort();
        QCOMPARE(uids, expected);
        names.sort();
        QCOMPARE(names, (QStringList{"Acme, Inc.; Widgets", "Grace Hopper",
                                     QString::fromUtf8("Zoë Ørsted")}));

        // khard shows the types as each card spells them; 3.0 in capitals.
        const QByteArray phones =
            peer.Run("khard", {"-c", config, "phone", "--parsable"}, &ok).toLower();
        QVERIFY(ok);
        // The phone output was lowered, so these lines match whatever case each card spells its
        // types in.
        for (const char* line :
             {"555-0104\tgrace hopper\tcell", "555-0102\tgrace hopper\tfax",
              "555-0103\tgrace hopper\tpager", "+1 555 0199\tacme, inc.; widgets\twork, voice"})
            QVERIFY2(phones.contains(line), phones.constData());
        const QByteArray email = peer.Run("khard", {"-c", config, "email", "--parsable"}, &ok);
        QVERIFY(ok);
        QVERIFY2(email.contains(QString::fromUtf8("zoe@example.dk\tZoë Ørsted").toUtf8()),
                 email.constData());
    }

    // abook --convert reads an exported card into its own fields.
    void abookReadsAnExportedCard_data() {
        QTest::addColumn<vcard::Version>("version");
        QTest::newRow("4.0") << vcard::Version::V4;
        QTest::newRow("3.0") << vcard::Version::V3;
    }
    void abookReadsAnExportedCard() {
        QFETCH(vcard::Version, version);
        CPeerHome peer;
        const QString file = peer.home.filePath("grace.vcf");
        vcard::CWriteOptions options;
        options.version = version;
        // Only the full entry is written, in the group Pioneers.
        WriteBytes(file, vcard::WriteCard(FullEntry(), "Pioneers", options));
        bool ok = false;
        // --outfile - sends the converted book to standard output, which Run returns.
        const QByteArray book = peer.Run("abook",
                                         {"--convert", "--informat", "vcard", "--infile", file,
                                          "--outformat", "abook", "--outfile", "-"},
                                         &ok);
        QVERIFY(ok);
        const QMap<QString, QString> grace = AbookEntry(book);
        QCOMPARE(grace.value("name"), QStringLiteral("Grace Hopper"));
        QCOMPARE(grace.value("email"), QStringLiteral("grace@navy.example"));
        QCOMPARE(grace.value("city"), QString::fromUtf8("København"));
        QCOMPARE(grace.value("state"), QStringLiteral("VA"));
        QCOMPARE(grace.value("zip"), QStringLiteral("22201"));
        QCOMPARE(grace.value("country"), QStringLiteral("USA"));
        QCOMPARE(grace.value("phone"), QStringLiteral("555-0101"));
        QCOMPARE(grace.value("workphone"), QStringLiteral("555-0100"));
        QCOMPARE(grace.value("fax"), QStringLiteral("555-0102"));
        QCOMPARE(grace.value("mobile"), QStringLiteral("555-0104"));
        // abook takes values as they are written, escapes and all.
        QCOMPARE(grace.value("url"), QStringLiteral("https://example.org/grace?a=1\\,b=2;c"));
        // Only the start of the notes is checked.
        QVERIFY2(grace.value("notes").startsWith("First line"), qPrintable(grace.value("notes")));
    }

    // Cards the peers write come in with their fields where they belong and the rest
    // in the note.
    void importsCardsThePeersWrite() {
        CPeerHome peer;
        bool ok = false;

        // abook, from its own address book file.
        const QString abook = peer.home.filePath("book.abook");
        // An abook file with two e-mails, two address lines and a nickname; the second e-mail and
        // the nickname have no entry field and are expected in the note.
        WriteBytes(abook,
                   "# abook addressbook file\n\n[format]\nprogram=abook\nversion=0.6.1\n\n"
                   "[0]\nname=Charles Babbage\nemail=charles@example.org,cb@example.net\n"
                   "address=1 Dorset Street\naddress2=Marylebone\ncity=London\n"
                   "state=Middlesex\nzip=W1U 4EG\ncountry=United Kingdom\nphone=+44 20 1111\n"
                   "workphone=+44 20 2222\nfax=+44 20 3333\nmobile=+44 7700 4444\n"
                   "nick=Charlie\nurl=https://example.org/babbage\nnotes=Difference engine\n");
        const QByteArray fromAbook = peer.Run("abook",
                                              {"--convert", "--informat", "abook", "--infile",
                                               abook, "--outformat", "vcard", "--outfile", "-"},
                                              &ok);
        QVERIFY(ok);
        const CEntry charles = ImportOne(fromAbook.toStdString(), "Engines");
        QCOMPARE(charles.GetFirstName(), std::string("Charles"));
        QCOMPARE(charles.GetLastName(), std::string("Babbage"));
        // The two address lines are expected joined by a comma and a space.
        QCOMPARE(charles.GetStreetAddress(), std::string("1 Dorset Street, Marylebone"));
        QCOMPARE(charles.GetCity(), std::string("London"));
        QCOMPARE(charles.GetState(), std::string("Middlesex"));
        QCOMPARE(charles.GetZipCode(), std::string("W1U 4EG"));
        QCOMPARE(charles.GetCountry(), std::string("United Kingdom"));
        QCOMPARE(charles.GetHomePhone(), std::string("+44 20 1111"));
        QCOMPARE(charles.GetWorkPhone(), std::string("+44 20 2222"));
        QCOMPARE(charles.GetFaxNumber(), std::string("+44 20 3333"));
        QCOMPARE(charles.GetMobilePhone(), std::string("+44 7700 4444"));
        QCOMPARE(charles.GetEmailAddress(), std::string("charles@example.org"));
        QCOMPARE(charles.GetHomepage(), std::string("https://example.org/babbage"));
        // The expected note is abook's notes, a blank line, then a From vCard: block of what had
        // no field, each line ending in CR LF.
        QCOMPARE(charles.GetNote(), std::string("Difference engine\r\n\r\nFrom vCard:\r\n"
                                                "Nickname: Charlie\r\nE-mail (1): cb@example.net"));

        // khard, from a template of the kind its users fill in.
        QDir(peer.home.path()).mkdir("cards");
        const QString config = peer.KhardConfig(peer.home.filePath("cards"));
        const QString yaml = peer.home.filePath("ada.yaml");
        WriteBytes(yaml, "Formatted name: Ada Lovelace\nFirst name: Ada\nLast name: Lovelace\n"
                         "Organisation: Analytical Engines\nPhone:\n    work: \"+44 20 0\"\n"
                         "    home: \"+44 20 1\"\n    cell: \"+44 77 2\"\n    fax: \"+44 20 3\"\n"
                         "    pager: \"+44 20 4\"\nEmail:\n    home: ada@example.org\n"
                         "Address:\n    home:\n        Street: 12 St James's Square\n"
                         "        Code: SW1Y 4JH\n        City: London\n"
                         "        Country: United Kingdom\nWebpage: https://example.org/ada\n"
                         "Birthday: 1815-12-10\nNote: First programmer\nCategories: Math\n");
        // khard new -i reads the YAML template and writes one card into the address book's folder,
        // made empty just above, so the count below must be 1.
        peer.Run("khard", {"-c", config, "new", "-a", "orvanta", "-i", yaml}, &ok);
        QVERIFY(ok);
        const QStringList made = QDir(peer.home.filePath("cards")).entryList({"*.vcf"});
        QCOMPARE(made.size(), 1);
        // khard chooses the card's file name, so it is found by listing *.vcf.
        const CEntry ada = ImportOne(ReadBytes(peer.home.filePath("cards/" + made[0])), "Math");
        QCOMPARE(ada.GetFirstName(), std::string("Ada"));
        QCOMPARE(ada.GetLastName(), std::string("Lovelace"));
        QCOMPARE(ada.GetCompanyName(), std::string("Analytical Engines"));
        QCOMPARE(ada.GetWorkPhone(), std::string("+44 20 0"));
        QCOMPARE(ada.GetHomePhone(), std::string("+44 20 1"));
        QCOMPARE(ada.GetMobilePhone(), std::string("+44 77 2"));
        QCOMPARE(ada.GetFaxNumber(), std::string("+44 20 3"));
        QCOMPARE(ada.GetPagerNumber(), std::string("+44 20 4"));
        QCOMPARE(ada.GetStreetAddress(), std::string("12 St James's Square"));
        QCOMPARE(ada.GetZipCode(), std::string("SW1Y 4JH"));
        QCOMPARE(ada.GetCity(), std::string("London"));
        QCOMPARE(ada.GetEmailAddress(), std::string("ada@example.org"));
        QCOMPARE(ada.GetHomepage(), std::string("https://example.org/ada"));
        // Only the start of the note is fixed; the birthday's value is not compared.
        QVERIFY2(QByteArray::fromStdString(ada.GetNote())
                     .startsWith("First programmer\r\n\r\n"
                                 "From vCard:\r\nBirthday: "),
                 ada.GetNote().c_str());

        // python3-vobject.
        const QString curieFile = peer.home.filePath("curie.vcf");
        // The script writes its card to the given file, and its output is not used.
        peer.Run(Python(), {Script("write_with_vobject.py"), curieFile}, &ok);
        QVERIFY(ok);
        const CEntry curie = ImportOne(ReadBytes(curieFile), "Science");
        // Only the full name is compared here, not first and last names apart.
        QCOMPARE(curie.GetFullName(), std::string("Marie Curie"));
        QCOMPARE(curie.GetCompanyName(), std::string("Sorbonne, Physics"));
        QCOMPARE(curie.GetWorkPhone(), std::string("+33 1 0000 0001"));
        QCOMPARE(curie.GetHomePhone(), std::string("+33 1 0000 0002"));
        QCOMPARE(curie.GetMobilePhone(), std::string("+33 6 0000 0003"));
        QCOMPARE(curie.GetFaxNumber(), std::string("+33 1 0000 0004"));
        QCOMPARE(curie.GetStreetAddress(), std::string("36 quai de B\xc3\xa9thune"));
        // The expected note keeps the card's own CR LF line break and ends with the title, which
        // has no entry field.
        QCOMPARE(curie.GetNote(), std::string("Nobel prizes: 1903, 1911;\r\nphysics and chemistry"
                                              "\r\n\r\nFrom vCard:\r\nTitle: Professor"));
    }
};

// Runs the tests without a GUI application object, as none of them shows a widget.
QTEST_GUILESS_MAIN(TestVCardPeers)
#include "tst_vcardpeers.moc"
