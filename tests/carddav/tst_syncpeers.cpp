#include "PeerHome.h"
#include "RadicaleServer.h"
#include "StoreBuilders.h"
#include "SyncDevice.h"
#include "TestFiles.h"
#include "carddav/DavClient.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace carddav;
using namespace orvtest;

// A group synced by Orvanta and, through the same Radicale address book, by
// vdirsyncer into a folder of cards that khard reads and writes: what one side
// changes, the other sees.

namespace {

const std::string kGroup = "Friends";
const QDateTime kNow(QDate(2026, 12, 17), QTime(4, 0), Qt::UTC);

// Grace with a company and work numbers, Zoë with an address and a note beyond
// ASCII, Charles with a fax.
std::vector<CEntry> Entries() {
    CEntry grace = Person("Grace", "Hopper", "US Navy");
    grace.SetWorkPhone("+1 555 0100");
    grace.SetHomePhone("+1 555 0101");
    grace.SetEmailAddress("grace@navy.example");
    CEntry zoe = Person("Zo\xc3\xab", "\xc3\x98rsted");
    zoe.SetMobilePhone("+45 20 00 00 00");
    zoe.SetEmailAddress("zoe@example.dk");
    zoe.SetStreetAddress("N\xc3\xb8rregade 1");
    zoe.SetCity("K\xc3\xb8"
                "benhavn");
    zoe.SetZipCode("1165");
    zoe.SetCountry("Danmark");
    zoe.SetNote("Bl\xc3\xa5"
                "b\xc3\xa6rgr\xc3\xb8"
                "d \xe2\x98\x95\r\nanden linje");
    CEntry charles = Person("Charles", "Babbage");
    charles.SetHomePhone("+44 20 1111");
    charles.SetFaxNumber("+44 20 3333");
    charles.SetEmailAddress("charles@example.org");
    return {grace, zoe, charles};
}

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// The lines of khard's --parsable output, each split into its columns. khard email
// starts with a line of its own ("searching for 'ALL' ..."), without a tab.
QList<QStringList> Rows(const QByteArray& output) {
    QList<QStringList> rows;
    for (const QByteArray& line : output.split('\n'))
        if (line.contains('\t'))
            rows << QString::fromUtf8(line).split(QLatin1Char('\t'));
    return rows;
}

// The column of every row, sorted.
QStringList Column(const QList<QStringList>& rows, int column) {
    QStringList values;
    for (const QStringList& row : rows)
        values << row.value(column);
    values.sort();
    return values;
}

// The row whose first two columns are these, or an empty one.
QStringList Row(const QList<QStringList>& rows, const QString& first, const QString& second) {
    for (const QStringList& row : rows)
        if (row.value(0) == first && row.value(1) == second)
            return row;
    return {};
}

// One side of the peers: vdirsyncer between the address book and a folder of
// cards, khard over the folder.
struct CPeerSide {
    CPeerHome peer;
    QString cards;
    QString vdirsyncer;
    QString khard;

    // vdirsyncer with one command; false, and what it said printed, when it failed.
    bool Vdirsyncer(const QString& command) {
        bool ok = false;
        peer.Run(QStringLiteral("vdirsyncer"), {QStringLiteral("-c"), vdirsyncer, command}, &ok);
        return ok;
    }
    QByteArray Khard(const QStringList& arguments, bool* ok, const QByteArray& input = {}) {
        return peer.Run(QStringLiteral("khard"),
                        QStringList{QStringLiteral("-c"), khard} + arguments, ok, nullptr, input);
    }
    QList<QStringList> KhardRows(const QString& command) {
        bool ok = false;
        const QByteArray output = Khard({command, QStringLiteral("--parsable")}, &ok);
        return ok ? Rows(output) : QList<QStringList>{{QStringLiteral("khard failed")}};
    }
    // The text of the card file that holds text.
    QByteArray CardWith(const QByteArray& text) const {
        for (const QString& file : CardFiles()) {
            const QByteArray bytes = QByteArray::fromStdString(ReadBytes(cards + '/' + file));
            if (bytes.contains(text))
                return bytes;
        }
        return {};
    }
    QStringList CardFiles() const {
        QStringList files = QDir(cards).entryList({QStringLiteral("*.vcf")}, QDir::Files);
        files.sort();
        return files;
    }
};

} // namespace

class TestSyncPeers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void groupReachesKhard();
    void changesInKhardReachTheBook();
    void changesInTheBookReachKhard();
    void photosBothWays();

private:
    // The entries synced by Orvanta into a new address book, and from there by
    // vdirsyncer into the side's folder. False when a step failed.
    bool Shared(const QString& name, CDevice& device, CPeerSide& side);
    CGroupSyncResult Sync(CDevice& device) {
        return SyncDevice({server_.BaseUrl(), server_.User(), server_.Password()}, device, kGroup,
                          folder_.filePath(QStringLiteral("book.dat.sync")), kNow);
    }

    CRadicaleServer server_;
    QTemporaryDir folder_;
};

void TestSyncPeers::initTestCase() {
    if (const QString why = CRadicaleServer::Unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    if (QStandardPaths::findExecutable(QStringLiteral("vdirsyncer")).isEmpty())
        QSKIP("vdirsyncer is not installed (Debian package vdirsyncer)");
    if (QStandardPaths::findExecutable(QStringLiteral("khard")).isEmpty())
        QSKIP("khard is not installed (Debian package khard)");
    const QString why = server_.Start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QVERIFY(folder_.isValid());
}

bool TestSyncPeers::Shared(const QString& name, CDevice& device, CPeerSide& side) {
    CDavClient client({server_.BaseUrl(), server_.User(), server_.Password()});
    const QUrl book = server_.AddressBookUrl(name);
    if (client.CreateAddressBook(book, name).Failed())
        return false;
    device.record.collection = book;
    for (const CEntry& entry : Entries())
        Append(device.list, entry);
    const CGroupSyncResult up = Sync(device);
    if (!up.report.Complete() || up.report.uploaded != int(Entries().size())) {
        qWarning("first sync: %s", qPrintable(Describe(up.report)));
        return false;
    }

    // The pair names the address book itself, so discover only notes that and asks
    // nothing; the password is read from a file, the way a user keeps it out of the
    // configuration.
    const QDir home(side.peer.home.path());
    side.cards = home.filePath(QStringLiteral("cards"));
    if (!home.mkpath(side.cards))
        return false;
    const QString password = home.filePath(QStringLiteral("password"));
    WriteBytes(password, server_.Password().toStdString());
    side.vdirsyncer = home.filePath(QStringLiteral("vdirsyncer.conf"));
    WriteBytes(side.vdirsyncer, QStringLiteral("[general]\n"
                                               "status_path = \"%1/\"\n\n"
                                               "[pair book]\n"
                                               "a = \"book_remote\"\n"
                                               "b = \"book_local\"\n"
                                               "collections = null\n\n"
                                               "[storage book_remote]\n"
                                               "type = \"carddav\"\n"
                                               "url = \"%2\"\n"
                                               "username = \"%3\"\n"
                                               "password.fetch = [\"command\", \"cat\", \"%4\"]\n\n"
                                               "[storage book_local]\n"
                                               "type = \"filesystem\"\n"
                                               "path = \"%5/\"\n"
                                               "fileext = \".vcf\"\n")
                                    .arg(home.filePath(QStringLiteral("status")), book.toString(),
                                         server_.User(), password, side.cards)
                                    .toStdString());
    side.khard = side.peer.KhardConfig(side.cards);
    return side.Vdirsyncer(QStringLiteral("discover")) && side.Vdirsyncer(QStringLiteral("sync"));
}

void TestSyncPeers::groupReachesKhard() {
    CDevice device;
    CPeerSide side;
    QVERIFY(Shared(QStringLiteral("reaches"), device, side));
    QCOMPARE(side.CardFiles().size(), qsizetype(3));

    // khard knows each card by the UID Orvanta gave it.
    const QList<QStringList> listed = side.KhardRows(QStringLiteral("list"));
    QStringList uids;
    for (const CSyncedCard& card : device.record.cards)
        uids << card.uid;
    uids.sort();
    QCOMPARE(Column(listed, 0), uids);
    QCOMPARE(Column(listed, 1),
             (QStringList{QStringLiteral("Charles Babbage"), QStringLiteral("Grace Hopper"),
                          Utf8("Zo\xc3\xab \xc3\x98rsted")}));

    // Each number under its kind.
    const QList<QStringList> phones = side.KhardRows(QStringLiteral("phone"));
    QCOMPARE(phones.size(), qsizetype(5));
    const struct {
        const char* number;
        const char* name;
        const char* type;
    } numbers[] = {{"+1 555 0100", "Grace Hopper", "work"},
                   {"+1 555 0101", "Grace Hopper", "home"},
                   {"+45 20 00 00 00", "Zo\xc3\xab \xc3\x98rsted", "cell"},
                   {"+44 20 1111", "Charles Babbage", "home"},
                   {"+44 20 3333", "Charles Babbage", "fax"}};
    for (const auto& number : numbers) {
        const QStringList row = Row(phones, Utf8(number.number), Utf8(number.name));
        QVERIFY2(row.value(2).toLower().contains(QLatin1String(number.type)),
                 qPrintable(QStringLiteral("%1: %2").arg(number.number, row.join('|'))));
    }
    const QList<QStringList> emails = side.KhardRows(QStringLiteral("email"));
    QCOMPARE(Column(emails, 0),
             (QStringList{QStringLiteral("charles@example.org"),
                          QStringLiteral("grace@navy.example"), QStringLiteral("zoe@example.dk")}));
    QVERIFY(
        !Row(emails, QStringLiteral("zoe@example.dk"), Utf8("Zo\xc3\xab \xc3\x98rsted")).isEmpty());

    // The address and the note, as khard hands them to its user to edit.
    bool ok = false;
    const QString zoe =
        QString::fromUtf8(side.Khard({QStringLiteral("show"), QStringLiteral("--format"),
                                      QStringLiteral("yaml"), QStringLiteral("Zo\u00eb")},
                                     &ok));
    QVERIFY(ok);
    for (const QString& line : {Utf8("Street: N\xc3\xb8rregade 1"),
                                Utf8("City: K\xc3\xb8"
                                     "benhavn"),
                                QStringLiteral("Code: '1165'"), QStringLiteral("Country: Danmark"),
                                Utf8("Note: \"Bl\xc3\xa5"
                                     "b\xc3\xa6rgr\xc3\xb8"
                                     "d \xe2\x98\x95\\nanden linje\"")})
        QVERIFY2(zoe.contains(line), qPrintable(line + QStringLiteral(" not in:\n") + zoe));

    // Neither side changed anything: both syncs are quiet, and vdirsyncer's copy
    // does not look like a change to Orvanta.
    QVERIFY(side.Vdirsyncer(QStringLiteral("sync")));
    const CGroupSyncResult again = Sync(device);
    QVERIFY2(again.report.Complete(), qPrintable(again.report.error));
    COMPARE_REPORT(again.report, 0, 0, 0, 0, 0, 0, 0);
    QVERIFY(again.changes.Empty());
}

void TestSyncPeers::changesInKhardReachTheBook() {
    CDevice device;
    CPeerSide side;
    QVERIFY(Shared(QStringLiteral("from-khard"), device, side));
    bool ok = false;

    // A new contact from a template, as khard's users fill it in.
    const QString ada = side.peer.home.filePath(QStringLiteral("ada.yaml"));
    WriteBytes(ada, "Formatted name: Ada Lovelace\nFirst name: Ada\nLast name: Lovelace\n"
                    "Phone:\n    cell: \"+44 77 2\"\nEmail:\n    home: ada@example.org\n"
                    "Note: \"F\xc3\xb8rste programm\xc3\xb8r\"\n");
    side.Khard({QStringLiteral("new"), QStringLiteral("-a"), QStringLiteral("orvanta"),
                QStringLiteral("-i"), ada},
               &ok);
    QVERIFY(ok);
    // Grace's work number changed through khard's own template of her; khard asks
    // before it saves.
    const QString grace = side.peer.home.filePath(QStringLiteral("grace.yaml"));
    const QByteArray shown = side.Khard({QStringLiteral("show"), QStringLiteral("--format"),
                                         QStringLiteral("yaml"), QStringLiteral("Grace")},
                                        &ok);
    QVERIFY(ok);
    QVERIFY2(shown.contains("+1 555 0100"), shown.constData());
    WriteBytes(grace, QByteArray(shown).replace("+1 555 0100", "+1 555 0199").toStdString());
    side.Khard({QStringLiteral("edit"), QStringLiteral("-i"), grace, QStringLiteral("Grace")}, &ok,
               "y\n");
    QVERIFY(ok);
    side.Khard({QStringLiteral("remove"), QStringLiteral("--force"), QStringLiteral("Charles")},
               &ok);
    QVERIFY(ok);
    QCOMPARE(side.CardFiles().size(), qsizetype(3));

    QVERIFY(side.Vdirsyncer(QStringLiteral("sync")));
    const CGroupSyncResult down = Sync(device);
    QVERIFY2(down.report.Complete(), qPrintable(down.report.error));
    COMPARE_REPORT(down.report, 0, 0, 0, 1, 1, 1, 0);
    QCOMPARE(FirstNames(device.list), (QStringList{"Ada", "Grace", Utf8("Zo\xc3\xab")}));
    const CEntry& newcomer = *device.list.EntryAt(PositionOf(device.list, "Ada"));
    QCOMPARE(newcomer.GetLastName(), std::string("Lovelace"));
    QCOMPARE(newcomer.GetMobilePhone(), std::string("+44 77 2"));
    QCOMPARE(newcomer.GetEmailAddress(), std::string("ada@example.org"));
    QCOMPARE(newcomer.GetNote(), std::string("F\xc3\xb8rste programm\xc3\xb8r"));
    QCOMPARE(newcomer.GetGroupName(), kGroup);
    const CEntry& edited = *device.list.EntryAt(PositionOf(device.list, "Grace"));
    QCOMPARE(edited.GetWorkPhone(), std::string("+1 555 0199"));
    QCOMPARE(edited.GetHomePhone(), std::string("+1 555 0101"));
    QCOMPARE(edited.GetCompanyName(), std::string("US Navy"));

    // The cards khard wrote, once in the book, are not sent back changed.
    const CGroupSyncResult again = Sync(device);
    QVERIFY2(again.report.Complete(), qPrintable(again.report.error));
    COMPARE_REPORT(again.report, 0, 0, 0, 0, 0, 0, 0);

    // khard wrote Grace's numbers as tel: addresses; changed in the book, each goes
    // back in place of the old one, not beside it.
    Edit(device.list, "Grace", [](CEntry& e) {
        e.SetWorkPhone("+1 555 0777");
        e.SetHomePhone("");
    });
    COMPARE_REPORT(Sync(device).report, 0, 1, 0, 0, 0, 0, 0);
    QVERIFY(side.Vdirsyncer(QStringLiteral("sync")));
    const QList<QStringList> phones = side.KhardRows(QStringLiteral("phone"));
    QStringList hers;
    for (const QStringList& row : phones)
        if (row.value(1) == QLatin1String("Grace Hopper"))
            hers << row.value(0) + QLatin1Char('|') + row.value(2).toLower();
    QCOMPARE(hers.size(), 1);
    QVERIFY2(hers.front().startsWith(QLatin1String("+1 555 0777|")) &&
                 hers.front().contains(QLatin1String("work")),
             qPrintable(hers.front()));
}

void TestSyncPeers::changesInTheBookReachKhard() {
    CDevice device;
    CPeerSide side;
    QVERIFY(Shared(QStringLiteral("to-khard"), device, side));
    const QStringList before = side.CardFiles();

    Edit(device.list, "Zo\xc3\xab", [](CEntry& e) {
        e.SetMobilePhone("+45 30 00 00 00");
        e.SetCity("Aarhus");
    });
    Remove(device.list, "Grace");
    CEntry emile = Person("\xc3\x89mile", "Zola");
    emile.SetWorkPhone("+33 1 0000 0001");
    emile.SetEmailAddress("emile@example.fr");
    Append(device.list, emile);
    const CGroupSyncResult up = Sync(device);
    QVERIFY2(up.report.Complete(), qPrintable(up.report.error));
    COMPARE_REPORT(up.report, 1, 1, 1, 0, 0, 0, 0);

    QVERIFY(side.Vdirsyncer(QStringLiteral("sync")));
    QCOMPARE(side.CardFiles().size(), qsizetype(3));
    QCOMPARE(Column(side.KhardRows(QStringLiteral("list")), 1),
             (QStringList{QStringLiteral("Charles Babbage"), Utf8("Zo\xc3\xab \xc3\x98rsted"),
                          Utf8("\xc3\x89mile Zola")}));
    const QList<QStringList> phones = side.KhardRows(QStringLiteral("phone"));
    const QStringList numbers = Column(phones, 0);
    QVERIFY2(numbers.contains(QStringLiteral("+45 30 00 00 00")), qPrintable(numbers.join('|')));
    QVERIFY2(numbers.contains(QStringLiteral("+33 1 0000 0001")), qPrintable(numbers.join('|')));
    for (const char* gone : {"+45 20 00 00 00", "+1 555 0100", "+1 555 0101"})
        QVERIFY2(!numbers.contains(QLatin1String(gone)), qPrintable(numbers.join('|')));
    const QList<QStringList> addresses = side.KhardRows(QStringLiteral("postaddress"));
    QCOMPARE(addresses.size(), qsizetype(1));
    QVERIFY2(addresses.front().value(0).contains(QLatin1String("Aarhus")),
             qPrintable(addresses.front().join('|')));
    // Zoë's card changed in place; Charles's is untouched.
    const QStringList after = side.CardFiles();
    int kept = 0;
    for (const QString& file : before)
        kept += after.contains(file) ? 1 : 0;
    QCOMPARE(kept, 2);

    // And all is quiet again on both sides.
    QVERIFY(side.Vdirsyncer(QStringLiteral("sync")));
    COMPARE_REPORT(Sync(device).report, 0, 0, 0, 0, 0, 0, 0);
}

// Bytes that pass for a JPEG picture (the file's signature and a few more).
QByteArray Jpeg(char tag) {
    return QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20) +
           QByteArray(64, tag) + QByteArray("\xff\xd9", 2);
}

// The base64 of a picture as a card holds it, unfolded.
QByteArray Unfolded(const QByteArray& card) {
    return QByteArray(card).replace("\r\n ", "").replace("\n ", "");
}

void TestSyncPeers::photosBothWays() {
    CDevice device;
    CPeerSide side;
    QVERIFY(Shared(QStringLiteral("photos"), device, side));

    // A photo added to Charles's card on the other side arrives as a picture file
    // beside the book, and his entry's Picture names it.
    const QByteArray first = Jpeg('a');
    QByteArray charles = side.CardWith("Babbage");
    QVERIFY(!charles.isEmpty());
    QString charlesFile;
    for (const QString& file : side.CardFiles())
        if (QByteArray::fromStdString(ReadBytes(side.cards + '/' + file)) == charles)
            charlesFile = side.cards + '/' + file;
    charles.replace("END:VCARD",
                    "PHOTO;ENCODING=b;TYPE=JPEG:" + first.toBase64() + "\r\nEND:VCARD");
    WriteBytes(charlesFile, charles.toStdString());
    QVERIFY(side.Vdirsyncer(QStringLiteral("sync")));
    const CGroupSyncResult down = Sync(device);
    QVERIFY2(down.report.Complete(), qPrintable(down.report.error));
    QVERIFY2(down.report.pictures.isEmpty(), qPrintable(down.report.pictures.join('\n')));
    COMPARE_REPORT(down.report, 0, 0, 0, 0, 1, 0, 0);
    const QString picture = QString::fromStdString(
        device.list.EntryAt(PositionOf(device.list, "Charles"))->GetPicture());
    QVERIFY(!picture.isEmpty());
    QCOMPARE(QFileInfo(picture).absolutePath(), QFileInfo(folder_.path()).absoluteFilePath());
    QCOMPARE(QByteArray::fromStdString(ReadBytes(picture)), first);
    // Kept, the photo is in step: nothing to do on either side.
    COMPARE_REPORT(Sync(device).report, 0, 0, 0, 0, 0, 0, 0);

    // That picture changed here (the same file), and a first one for Grace: both
    // arrive there.
    const QByteArray second = Jpeg('b');
    const QByteArray graces = Jpeg('c');
    WriteBytes(picture, second.toStdString());
    const QString gracePicture = folder_.filePath(QStringLiteral("grace.jpg"));
    WriteBytes(gracePicture, graces.toStdString());
    Edit(device.list, "Grace", [&](CEntry& e) { e.SetPicture(gracePicture.toStdString()); });
    const CGroupSyncResult up = Sync(device);
    QVERIFY2(up.report.Complete(), qPrintable(up.report.error));
    COMPARE_REPORT(up.report, 0, 2, 0, 0, 0, 0, 0);
    QVERIFY(side.Vdirsyncer(QStringLiteral("sync")));
    const QByteArray charlesThere = Unfolded(side.CardWith("Babbage"));
    QVERIFY2(charlesThere.contains(second.toBase64()) && !charlesThere.contains(first.toBase64()),
             charlesThere.constData());
    QCOMPARE(charlesThere.count("PHOTO"), 1);
    const QByteArray graceThere = Unfolded(side.CardWith("Hopper"));
    QVERIFY2(graceThere.contains(graces.toBase64()), graceThere.constData());
    // Coming back through vdirsyncer, neither looks changed.
    COMPARE_REPORT(Sync(device).report, 0, 0, 0, 0, 0, 0, 0);

    // A picture that cannot be read does not stop the sync, which says so, and the
    // card keeps its photo.
    const QString missing = folder_.filePath(QStringLiteral("gone.jpg"));
    Edit(device.list, "Charles", [&](CEntry& e) { e.SetPicture(missing.toStdString()); });
    Edit(device.list, "Zo\xc3\xab", [](CEntry& e) { e.SetCity("Odense"); });
    const CGroupSyncResult unread = Sync(device);
    QVERIFY2(unread.report.Complete(), qPrintable(unread.report.error));
    COMPARE_REPORT(unread.report, 0, 1, 0, 0, 0, 0, 0);
    QCOMPARE(unread.report.pictures.size(), qsizetype(1));
    QVERIFY2(unread.report.pictures.front().contains(missing),
             qPrintable(unread.report.pictures.front()));
    CSyncPlan plan;
    plan.jobs.push_back({QStringLiteral("Friends"), kGroup, {}, device.record});
    QVERIFY(SyncSummary(plan, {unread}).contains(missing));
    QVERIFY(side.Vdirsyncer(QStringLiteral("sync")));
    QVERIFY(Unfolded(side.CardWith("Babbage")).contains(second.toBase64()));
    QVERIFY(side.CardWith("Odense").contains("rsted"));
}

QTEST_GUILESS_MAIN(TestSyncPeers)
#include "tst_syncpeers.moc"
