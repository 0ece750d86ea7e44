/*
 * Exercises group sync against a live Radicale address-book server. Each test builds one or two
 * simulated devices, each a group list plus a sync record, and drives them through Sync or
 * SyncWith. Those hand the device to SyncDevice with a fixed clock and one state file in a
 * temporary folder. Results are checked through the report's seven counts, the record's cards,
 * card text fetched by a separate CDavClient, and Contents, which reduces a list to sorted lines
 * so two devices can be compared. Hooks passed as beforeStep inject races, server stops and
 * foreign writes at named sync steps.
 */
#include "CannedServer.h"
#include "RadicaleServer.h"
#include "StoreBuilders.h"
#include "SyncDevice.h"
#include "carddav/DavClient.h"
#include "carddav/DavUrl.h"
#include "carddav/GroupSync.h"
#include "carddav/SyncState.h"
#include "vcard/VCardEntry.h"
#include "vcard/VCardReader.h"

#include <QTemporaryDir>
#include <QTest>

using namespace carddav;
using namespace orvtest;

namespace {

// Every device syncs into this one group name, and Contents and the card writers map with it too,
// so changing it changes what every comparison sees.
const std::string kGroup = "Friends";
// A fixed clock for every sync, so the time stamped into conflict notes is the same on each run;
// conflictKeepsBoth checks that header word for word.
const QDateTime kNow(QDate(2026, 12, 17), QTime(4, 0), Qt::UTC);

// Builds a distinct, fully populated entry from n, with some fields present only for some n so the
// sync also meets empty ones. For n = 3: company "Company 3" (divisible by 3), fax "+1 557 1003"
// (odd), no pager (not divisible by 4), zip "62730". For n = 4: no company, no fax, pager "pager
// 1004", zip "62740".
CEntry Filled(int n) {
    CEntry entry = orvtest::Person("First" + std::to_string(n), "Last" + std::to_string(n),
                                   n % 3 == 0 ? "Company " + std::to_string(n) : "");
    const std::string digits = std::to_string(1000 + n);
    entry.SetHomePhone("+1 555 " + digits);
    entry.SetWorkPhone("+1 556 " + digits);
    entry.SetFaxNumber(n % 2 ? "+1 557 " + digits : "");
    entry.SetPagerNumber(n % 4 ? "" : "pager " + digits);
    entry.SetMobilePhone("+1 558 " + digits);
    // The semicolon here, and the newline, comma, backslash and two-byte UTF-8 character in the
    // note below, are characters vCard text must escape or encode, so a round trip shows the card
    // writer and reader agree.
    entry.SetStreetAddress(std::to_string(n) + " Main St., Apt; 4");
    entry.SetCity("Springfield");
    entry.SetState("IL");
    entry.SetZipCode("627" + std::to_string(n % 10) + "0");
    entry.SetCountry("USA");
    entry.SetEmailAddress("person" + std::to_string(n) + "@example.com");
    entry.SetHomepage("https://example.com/" + std::to_string(n));
    entry.SetNote("Note " + std::to_string(n) + "\nsecond line, with \\ and \xc3\xa9");
    return entry;
}

// Every entry of a list as one line of its mapped texts, sorted: two lists are the
// same to a user when these are.
QStringList Contents(const CGroupList& list) {
    QStringList lines;
    for (const CEntry& entry : list) {
        // Placeholders stand for an empty group and carry no person, so they take no line.
        if (entry.IsPlaceholder())
            continue;
        // Mapping through the same group and code page as the sync compares what a card would
        // carry, not the raw entry.
        const CEntry mapped = MappedEntry(entry, kGroup, CodePage::Utf8);
        QStringList fields;
        // Fields are walked in enum order from FirstName up to kFieldCount, so any field in that
        // range joins the comparison; only Picture is left out.
        for (int f = int(CEntry::Field::FirstName); f < CEntry::kFieldCount; ++f)
            if (CEntry::Field(f) != CEntry::Field::Picture)
                fields << QString::fromStdString(std::string(mapped.Get(CEntry::Field(f))));
        lines << fields.join(QLatin1Char('|'));
    }
    // Sorting makes the comparison blind to where each entry sits in its list.
    lines.sort();
    return lines;
}

} // namespace

// Qt Test runs each private slot as one test, after initTestCase; a _data slot supplies rows to
// the slot of the same name, which then runs once per row.
class TestGroupSync : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void firstSyncOfEmptyGroup();
    void fullGroupBothWays();
    void sameEntryTiesOnFirstSync();
    void changeOnEachSide();
    void nameChangeTravels();
    void companyChangeKeepsTheCard();
    void extrasStayOnServer();
    void importedExtrasSurviveBothWays();
    void firstUploadKeepsTheNotesUid_data();
    void firstUploadKeepsTheNotesUid();
    void renameKeepsTheCard_data();
    void renameKeepsTheCard();
    void deleteOnEachSide();
    void conflictKeepsBoth();
    void deletedHereChangedThere();
    void raceOnSave();
    void serverStoppedMidSync();
    void cardsFromAnotherClient();
    void wrongPassword();
    void recordOutsideCollection_data();
    void recordOutsideCollection();

private:
    // Credentials for the shared server_, used by NewBook, CardsOnServer and the writes of the
    // simulated other client; wrongPassword builds its own with a bad password.
    CAccount Account() const { return {server_.BaseUrl(), server_.User(), server_.Password()}; }
    // A fresh address book for one test, and a device tied to it.
    QUrl NewBook(const QString& name);
    // Syncs the device as the program would: the result applied to its group, the
    // record through the state file.
    CGroupSyncResult Sync(CDevice& device, CGroupSync::Hook beforeStep = {});
    // Two devices on a new address book, both synced with the entries Filled(1) to
    // Filled(count) that the first one started with. False when a step failed.
    bool SharedBook(const QString& name, int count, CDevice& first, CDevice& second);
    // Like Sync, but against any server, so serverStoppedMidSync can stop and restart a private
    // one without touching server_.
    CGroupSyncResult SyncWith(orvtest::CRadicaleServer& server, CDevice& device,
                              CGroupSync::Hook beforeStep);
    int CardsOnServer(const QUrl& book);

    // Started once in initTestCase and shared by every test; each test makes its own address book
    // by name, so tests do not see each other's cards.
    orvtest::CRadicaleServer server_;
    // Holds the sync state file; every sync, for every device and test, names the same file in it.
    QTemporaryDir folder_;
};

// The && stops at the first failed sync, so the second device never syncs against a half-uploaded
// book.
bool TestGroupSync::SharedBook(const QString& name, int count, CDevice& first, CDevice& second) {
    const QUrl book = NewBook(name);
    if (!book.isValid())
        return false;
    first.record.collection = second.record.collection = book;
    for (int n = 1; n <= count; ++n)
        orvtest::Append(first.list, Filled(n));
    return Sync(first).report.Complete() && Sync(second).report.Complete();
}

void TestGroupSync::initTestCase() {
    // Unavailable returns why Radicale cannot run, empty when it can; skipping in initTestCase
    // skips every test instead of failing them.
    if (const QString why = orvtest::CRadicaleServer::Unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    const QString why = server_.Start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QVERIFY(folder_.isValid());
}

// Creates an address book under name on server_ and returns its URL, or an empty QUrl when
// creation fails; callers check isValid before use.
QUrl TestGroupSync::NewBook(const QString& name) {
    CDavClient client(Account());
    const QUrl url = server_.AddressBookUrl(name);
    const CDavError made = client.CreateAddressBook(url, name);
    return made.Failed() ? QUrl() : url;
}

CGroupSyncResult TestGroupSync::SyncWith(orvtest::CRadicaleServer& server, CDevice& device,
                                         CGroupSync::Hook beforeStep) {
    // The state file path and kNow are fixed here, so every device passes the same two values;
    // beforeStep, when set, is called by the sync with the step and card URL.
    return SyncDevice({server.BaseUrl(), server.User(), server.Password()}, device, kGroup,
                      folder_.filePath(QStringLiteral("book.dat.sync")), kNow,
                      std::move(beforeStep));
}

CGroupSyncResult TestGroupSync::Sync(CDevice& device, CGroupSync::Hook beforeStep) {
    return SyncWith(server_, device, std::move(beforeStep));
}

// Number of cards the server lists in book, or -1 when listing fails, so a count comparison then
// fails rather than matching zero.
int TestGroupSync::CardsOnServer(const QUrl& book) {
    CDavClient client(Account());
    const CDavResult<std::vector<CCardRef>> listed = client.ListCards(book);
    return listed.Ok() ? int(listed.value.size()) : -1;
}

// An empty group syncs to nothing on either side, yet the record still gains a sync token for the
// next run; the placeholder made by ApplySyncChanges with no changes stays at position 1.
void TestGroupSync::firstSyncOfEmptyGroup() {
    const QUrl book = NewBook(QStringLiteral("empty"));
    QVERIFY(book.isValid());
    CDevice device;
    device.record.group = QString::fromStdString(kGroup);
    device.record.collection = book;
    ApplySyncChanges(device.list, {}, kGroup); // the placeholder of an empty group
    const CGroupSyncResult result = Sync(device);
    QVERIFY2(result.report.Complete(), qPrintable(result.report.error));
    // All seven counts zero: nothing went up, came down or clashed.
    COMPARE_REPORT(result.report, 0, 0, 0, 0, 0, 0, 0);
    QVERIFY(result.changes.Empty());
    QVERIFY(!device.record.syncToken.isEmpty());
    QVERIFY(device.record.cards.empty());
    QCOMPARE(CardsOnServer(book), 0);
    QVERIFY(device.list.EntryAt(1)->IsPlaceholder());
}

void TestGroupSync::fullGroupBothWays() {
    const QUrl book = NewBook(QStringLiteral("full"));
    QVERIFY(book.isValid());
    CDevice first;
    first.record.collection = book;
    for (int n = 1; n <= 20; ++n)
        orvtest::Append(first.list, Filled(n));
    const CGroupSyncResult up = Sync(first);
    QVERIFY2(up.report.Complete(), qPrintable(up.report.error));
    // The first count is uploads, the same number report.uploaded gives in serverStoppedMidSync:
    // 20 entries become 20 cards and 20 record entries.
    COMPARE_REPORT(up.report, 20, 0, 0, 0, 0, 0, 0);
    QVERIFY(up.changes.Empty());
    QCOMPARE(first.record.cards.size(), std::size_t(20));
    QCOMPARE(CardsOnServer(book), 20);

    // Into an empty group on another device: every field arrives.
    CDevice second;
    second.record.collection = book;
    const CGroupSyncResult down = Sync(second);
    QVERIFY2(down.report.Complete(), qPrintable(down.report.error));
    // The fourth count is downloads, as report.downloaded shows in serverStoppedMidSync: all 20
    // cards arrive as new entries.
    COMPARE_REPORT(down.report, 0, 0, 0, 20, 0, 0, 0);
    QCOMPARE(Contents(second.list), Contents(first.list));
    // Downloaded entries take the sync's group name, kGroup.
    QCOMPARE(second.list.EntryAt(1)->GetGroupName(), kGroup);

    // Nothing changed: nothing to do, on either side, however often.
    for (CDevice* device : {&first, &second, &first}) {
        const CGroupSyncResult again = Sync(*device);
        QVERIFY2(again.report.Complete(), qPrintable(again.report.error));
        COMPARE_REPORT(again.report, 0, 0, 0, 0, 0, 0, 0);
        QVERIFY(again.changes.Empty());
    }
    QCOMPARE(CardsOnServer(book), 20);
}

void TestGroupSync::sameEntryTiesOnFirstSync() {
    const QUrl book = NewBook(QStringLiteral("tie"));
    QVERIFY(book.isValid());
    CDevice first;
    CDevice second;
    first.record.collection = second.record.collection = book;
    orvtest::Append(first.list, Filled(1));
    orvtest::Append(first.list, Filled(2));
    orvtest::Append(second.list, Filled(2));
    orvtest::Append(second.list, Filled(3));
    QVERIFY(Sync(first).report.Complete());
    const CGroupSyncResult tied = Sync(second);
    QVERIFY2(tied.report.Complete(), qPrintable(tied.report.error));
    // Entry 2 is on both: tied, not doubled.
    COMPARE_REPORT(tied.report, 1, 0, 0, 1, 0, 0, 0);
    QCOMPARE(CardsOnServer(book), 3);
    QVERIFY(Sync(first).report.Complete());
    QCOMPARE(FirstNames(first.list), (QStringList{"First1", "First2", "First3"}));
    QCOMPARE(Contents(first.list), Contents(second.list));
}

void TestGroupSync::changeOnEachSide() {
    CDevice first;
    CDevice second;
    QVERIFY(SharedBook(QStringLiteral("change"), 3, first, second));

    // A plain edit of a field other than the name still pairs with its card: going up it shows in
    // the second count, coming down in the fifth.
    Edit(first.list, "First1", [](CEntry& e) { e.SetMobilePhone("+1 999"); });
    const CGroupSyncResult up = Sync(first);
    QVERIFY2(up.report.Complete(), qPrintable(up.report.error));
    COMPARE_REPORT(up.report, 0, 1, 0, 0, 0, 0, 0);
    const CGroupSyncResult down = Sync(second);
    QVERIFY2(down.report.Complete(), qPrintable(down.report.error));
    COMPARE_REPORT(down.report, 0, 0, 0, 0, 1, 0, 0);
    QCOMPARE(second.list.EntryAt(PositionOf(second.list, "First1"))->GetMobilePhone(),
             std::string("+1 999"));

    // And back the other way.
    Edit(second.list, "First2", [](CEntry& e) { e.SetNote("Changed on the second"); });
    QVERIFY(Sync(second).report.Complete());
    const CGroupSyncResult back = Sync(first);
    COMPARE_REPORT(back.report, 0, 0, 0, 0, 1, 0, 0);
    QCOMPARE(Contents(first.list), Contents(second.list));
    // Edits replace cards in place, so the total stays 3.
    QCOMPARE(CardsOnServer(first.record.collection), 3);
}

void TestGroupSync::nameChangeTravels() {
    CDevice first;
    CDevice second;
    QVERIFY(SharedBook(QStringLiteral("rename"), 2, first, second));
    // Renamed where no edit was recorded, a new name no longer pairs with the card:
    // it goes up as a new card, the old one away; the other device ends up with the
    // same.
    Edit(first.list, "First1", [](CEntry& e) { e.SetFirstName("Renamed"); });
    const CGroupSyncResult up = Sync(first);
    QVERIFY2(up.report.Complete(), qPrintable(up.report.error));
    // First count 1 for the renamed entry as a new card, third count 1 for the old card removed;
    // the server total stays 2.
    COMPARE_REPORT(up.report, 1, 0, 1, 0, 0, 0, 0);
    QVERIFY(Sync(second).report.Complete());
    QCOMPARE(FirstNames(second.list), (QStringList{"First2", "Renamed"}));
    QCOMPARE(Contents(first.list), Contents(second.list));
    QCOMPARE(CardsOnServer(first.record.collection), 2);
}

void TestGroupSync::companyChangeKeepsTheCard() {
    CDevice first;
    CDevice second;
    QVERIFY(SharedBook(QStringLiteral("company"), 3, first, second));
    // A person's new company is an edit of the same card, not a new one.
    Edit(first.list, "First1", [](CEntry& e) { e.SetCompanyName("New Co"); });
    const CGroupSyncResult up = Sync(first);
    QVERIFY2(up.report.Complete(), qPrintable(up.report.error));
    COMPARE_REPORT(up.report, 0, 1, 0, 0, 0, 0, 0);
    QCOMPARE(CardsOnServer(first.record.collection), 3);

    // Changed on both sides, company and all: a conflict, not a second card each.
    Edit(second.list, "First3", [](CEntry& e) { e.SetNote("from the phone"); });
    QVERIFY(Sync(second).report.Complete());
    // Second's note edit is already on the server when first edits the same entry, so first's sync
    // finds both sides changed.
    Edit(first.list, "First3", [](CEntry& e) { e.SetCompanyName("Other Co"); });
    const CGroupSyncResult both = Sync(first);
    QVERIFY2(both.report.Complete(), qPrintable(both.report.error));
    COMPARE_REPORT(both.report, 1, 1, 0, 0, 0, 0, 1); // the conflict copy goes up too
    // Three original cards plus the conflict copy.
    QCOMPARE(CardsOnServer(first.record.collection), 4);
}

// A card written by another client, with two mobile numbers, a birthday and a private X- property
// that an entry cannot hold, must keep them all when this device edits the entry.
void TestGroupSync::extrasStayOnServer() {
    const QUrl book = NewBook(QStringLiteral("extras"));
    QVERIFY(book.isValid());
    // Another program's card, with what an entry has no field for.
    CDavClient other(Account());
    const QUrl href = CardUrlFor(book, QStringLiteral("phone-1"));
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:phone-1\r\nFN:Ada Lovelace\r\n"
                            "N:Lovelace;Ada;;;\r\nTEL;TYPE=cell:+44 1\r\nTEL;TYPE=cell:+44 2\r\n"
                            "BDAY:18151210\r\nX-PHONE-APP:kept\r\nEND:VCARD\r\n";
    QVERIFY(other.PutCard(href, card, {}).Ok());

    CDevice device;
    device.record.collection = book;
    const CGroupSyncResult down = Sync(device);
    QVERIFY2(down.report.Complete(), qPrintable(down.report.error));
    COMPARE_REPORT(down.report, 0, 0, 0, 1, 0, 0, 0);
    Edit(device.list, "Ada", [](CEntry& e) { e.SetCity("London"); });
    const CGroupSyncResult up = Sync(device);
    QVERIFY2(up.report.Complete(), qPrintable(up.report.error));
    COMPARE_REPORT(up.report, 0, 1, 0, 0, 0, 0, 0);

    const CDavResult<CFetchedCards> fetched = other.FetchCards(book, {href});
    QVERIFY(fetched.Ok() && fetched.value.cards.size() == 1);
    const QByteArray now = fetched.value.cards.front().text;
    // Every piece of the original must survive the edit merged into the server's card, and the new
    // city must be there too.
    for (const char* kept :
         {"UID:phone-1", "+44 1", "+44 2", "BDAY:18151210", "X-PHONE-APP:kept", "London"})
        QVERIFY2(now.contains(kept), now.constData());
    // Exactly once: the merge keeps the server's birthday without adding a second.
    QCOMPARE(now.count("BDAY"), 1);
    QVERIFY(Sync(device).report.Complete());
    // A further sync must not bring the card down again as a second entry.
    QCOMPARE(device.list.GetCount(), 1);
}

void TestGroupSync::importedExtrasSurviveBothWays() {
    CDevice first;
    CDevice second;
    first.record.collection = second.record.collection = NewBook(QStringLiteral("imported"));
    QVERIFY(first.record.collection.isValid());
    // Imported from a phone's card: what has no field waits in the note's section;
    // the user's own note even names the heading.
    const QByteArray phone =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-7\r\nFN:Ada Lovelace\r\nN:Lovelace;Ada;;;\r\n"
        "TITLE:Analyst\r\nEMAIL;TYPE=HOME:ada@home.example\r\n"
        "EMAIL;TYPE=WORK:ada@work.example\r\nBDAY:1815-12-10\r\n"
        "NOTE:Wrote the first program.\\nFrom vCard:\\nnot a section\r\nEND:VCARD\r\n";
    // The card is read the way the program imports one, then made into an entry of kGroup with
    // UTF-8; what the entry has no field for goes into its note.
    const vcard::CReadResult read =
        vcard::ReadCards(std::string_view(phone.constData(), std::size_t(phone.size())));
    QCOMPARE(read.cards.size(), std::size_t(1));
    orvtest::Append(first.list, vcard::EntryOfCard(read.cards.front(), TextCodec(CodePage::Utf8),
                                                   QString::fromStdString(kGroup)));
    QVERIFY(Sync(first).report.Complete());
    QVERIFY(Sync(second).report.Complete());

    // What the note must still hold on both devices after edits on each side: the title, the
    // second e-mail, the birthday and the user's own note text.
    const QStringList extras{"Title: Analyst", "E-mail (work): ada@work.example",
                             "Birthday: 1815-12-10", "Wrote the first program."};
    const auto noteOf = [](const CDevice& device) {
        return QString::fromStdString(std::string(
            device.list.EntryAt(PositionOf(device.list, "Ada"))->Get(CEntry::Field::Note)));
    };
    // Edited here, then there, then an extra edited here: each reaches the other.
    EditRecorded(first, kGroup, "Ada", [](CEntry& e) { e.SetCity("London"); });
    COMPARE_REPORT(Sync(first).report, 0, 1, 0, 0, 0, 0, 0);
    COMPARE_REPORT(Sync(second).report, 0, 0, 0, 0, 1, 0, 0);
    EditRecorded(second, kGroup, "Ada", [](CEntry& e) { e.SetHomePhone("+44 7"); });
    COMPARE_REPORT(Sync(second).report, 0, 1, 0, 0, 0, 0, 0);
    COMPARE_REPORT(Sync(first).report, 0, 0, 0, 0, 1, 0, 0);
    for (const CDevice* device : {&first, &second})
        for (const QString& extra : extras)
            QVERIFY2(noteOf(*device).contains(extra), qPrintable(noteOf(*device)));
    QCOMPARE(first.list.EntryAt(1)->GetHomePhone(), std::string("+44 7"));
    QCOMPARE(first.list.EntryAt(1)->GetCity(), std::string("London"));

    // Edits the extras inside the note itself: title changed, birthday removed, nickname added.
    // The server's card must follow: one TITLE, no BDAY, the work address once.
    EditRecorded(first, kGroup, "Ada", [&](CEntry& e) {
        QString note = noteOf(first);
        note.replace(QStringLiteral("Title: Analyst"), QStringLiteral("Title: Countess"));
        note.remove(QStringLiteral("\nBirthday: 1815-12-10"));
        note += QStringLiteral("\nNickname: Addy");
        e.SetNote(note.toStdString());
    });
    COMPARE_REPORT(Sync(first).report, 0, 1, 0, 0, 0, 0, 0);
    COMPARE_REPORT(Sync(second).report, 0, 0, 0, 0, 1, 0, 0);
    for (const char* now : {"Title: Countess", "Nickname: Addy", "E-mail (work): ada@work.example",
                            "Wrote the first program."})
        QVERIFY2(noteOf(second).contains(QLatin1String(now)), qPrintable(noteOf(second)));
    // Neither the old title nor the birthday may come back from the server's copy.
    for (const char* gone : {"Analyst", "Birthday"})
        QVERIFY2(!noteOf(second).contains(QLatin1String(gone)), qPrintable(noteOf(second)));
    CDavClient client(Account());
    const CDavResult<CFetchedCards> fetched =
        client.FetchCards(first.record.collection, {first.record.cards.front().href});
    QVERIFY(fetched.Ok() && fetched.value.cards.size() == 1);
    const QByteArray card = fetched.value.cards.front().text;
    QCOMPARE(card.count("TITLE"), 1);
    QCOMPARE(card.count("BDAY"), 0);
    QCOMPARE(card.count("ada@work.example"), 1);
    // Every step paired with the one card, so none was duplicated.
    QCOMPARE(CardsOnServer(first.record.collection), 1);
}

// An entry imported from a card keeps its UID in the note: its first upload is that
// card again, for every other address book that knows it; only a UID the address
// book already holds gives way to a new one.
void TestGroupSync::firstUploadKeepsTheNotesUid_data() {
    QTest::addColumn<bool>("taken");
    QTest::newRow("free") << false;
    QTest::newRow("taken there") << true;
}

void TestGroupSync::firstUploadKeepsTheNotesUid() {
    QFETCH(bool, taken);
    const QUrl book = NewBook(taken ? QStringLiteral("uid-taken") : QStringLiteral("uid-free"));
    QVERIFY(book.isValid());
    const QString uid = QStringLiteral("phone-3");
    CDavClient other(Account());
    if (taken)
        QVERIFY(other
                    .PutCard(CardUrlFor(book, uid),
                             "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-3\r\nFN:Someone Else\r\n"
                             "N:Else;Someone;;;\r\nEND:VCARD\r\n",
                             {})
                    .Ok());
    CDevice device;
    device.record.collection = book;
    CEntry ada = Filled(1);
    ada.SetNote("Met at a fair\r\n\r\nFrom vCard:\r\nTitle: Analyst\r\nUID: phone-3");
    orvtest::Append(device.list, ada);

    const CGroupSyncResult result = Sync(device);
    QVERIFY2(result.report.Complete(), qPrintable(result.report.error));
    // When the UID is taken, the sync also brings down the other program's card (fourth count 1)
    // and uploads this entry under a new UID.
    COMPARE_REPORT(result.report, 1, 0, 0, taken ? 1 : 0, 0, 0, 0);
    // Finds this device's own card in the record: it has a UID and its file name is not
    // phone-3.vcf, which in the taken case belongs to the other program's card.
    const auto mine = std::find_if(
        device.record.cards.begin(), device.record.cards.end(), [](const CSyncedCard& card) {
            return !card.uid.isEmpty() && card.href.fileName() != QLatin1String("phone-3.vcf");
        });
    QString sent;
    QUrl href;
    if (taken) {
        QVERIFY(mine != device.record.cards.end());
        QVERIFY(mine->uid != uid);
        href = mine->href;
    } else {
        QCOMPARE(device.record.cards.size(), std::size_t(1));
        QCOMPARE(device.record.cards.front().uid, uid);
        href = device.record.cards.front().href;
        // With the UID free, the card lands at the address CardUrlFor derives from it.
        QCOMPARE(href, CardUrlFor(book, uid));
    }
    const CDavResult<CFetchedCards> fetched = other.FetchCards(book, {href});
    QVERIFY(fetched.Ok() && fetched.value.cards.size() == 1);
    const QByteArray card = fetched.value.cards.front().text;
    // The uploaded card carries phone-3 as its UID only when that UID was free.
    QCOMPARE(UidOfCardText(card) == uid, !taken);
    QVERIFY2(card.contains("TITLE") && card.contains("Analyst") && card.contains("First1"),
             card.constData());
    // When taken, phone-3 appears nowhere in the new card, not even as a note line.
    QCOMPARE(card.count("phone-3"), taken ? 0 : 1);
    QCOMPARE(CardsOnServer(book), taken ? 2 : 1);
    // A quiet second sync shows the upload was recorded with its UID and address.
    COMPARE_REPORT(Sync(device).report, 0, 0, 0, 0, 0, 0, 0);
}

// A name fixed here, with and without another change on the server meanwhile: the
// card keeps its address, its UID, its photo and what only the server holds.
void TestGroupSync::renameKeepsTheCard_data() {
    QTest::addColumn<bool>("changedThere");
    QTest::newRow("only here") << false;
    QTest::newRow("changed there too") << true;
}

// The misspelt name is fixed by two recorded edits. Alone, that is one edit going up. With the
// server's change, the card moved under this device, so besides the edit a conflict copy goes up:
// first count 1, and seventh count 1, which is conflicts, as report.conflicts shows in
// conflictKeepsBoth.
void TestGroupSync::renameKeepsTheCard() {
    QFETCH(bool, changedThere);
    const QUrl book =
        NewBook(changedThere ? QStringLiteral("rename-both") : QStringLiteral("rename-here"));
    QVERIFY(book.isValid());
    CDavClient other(Account());
    const QUrl href = CardUrlFor(book, QStringLiteral("phone-9"));
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-9\r\nFN:Ada Lovlace\r\n"
                            "N:Lovlace;Ada;;;\r\nTEL;TYPE=CELL:+44 1\r\n"
                            "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgo=\r\n"
                            "X-ABShowAs:PERSON\r\nEND:VCARD\r\n";
    QVERIFY(other.PutCard(href, card, {}).Ok());
    CDevice device;
    device.record.collection = book;
    QVERIFY(Sync(device).report.Complete());
    EditRecorded(device, kGroup, "Ada", [](CEntry& e) { e.SetLastName("Lovelace"); });
    EditRecorded(device, kGroup, "Ada", [](CEntry& e) { e.SetFirstName("Augusta Ada"); });
    if (changedThere) {
        const CDavResult<CFetchedCards> now = other.FetchCards(book, {href});
        QVERIFY(now.Ok() && now.value.cards.size() == 1);
        QByteArray changed = now.value.cards.front().text;
        changed.replace("+44 1", "+44 2");
        // Passing the fetched ETag makes this put a change of the existing card after the device's
        // sync read it.
        QVERIFY(other.PutCard(href, changed, now.value.cards.front().etag).Ok());
    }

    const CGroupSyncResult result = Sync(device);
    QVERIFY2(result.report.Complete(), qPrintable(result.report.error));
    if (changedThere) // the book's version over the card, the server's kept beside it
        COMPARE_REPORT(result.report, 1, 1, 0, 0, 0, 0, 1);
    else
        COMPARE_REPORT(result.report, 0, 1, 0, 0, 0, 0, 0);
    const CDavResult<CFetchedCards> fetched = other.FetchCards(book, {href});
    QVERIFY(fetched.Ok() && fetched.value.cards.size() == 1);
    // Upper-cased so property names and values compare whatever case the writer used; the UID,
    // photo, X- property and both fixed names must all be on the card at its old address.
    const QByteArray now = fetched.value.cards.front().text.toUpper();
    for (const char* kept : {"UID:PHONE-9", "PHOTO;ENCODING=B;TYPE=PNG:IVBORW0KGGO=",
                             "X-ABSHOWAS:PERSON", "N:LOVELACE;AUGUSTA ADA;;;"})
        QVERIFY2(now.contains(kept), now.constData());
    QCOMPARE(CardsOnServer(book), changedThere ? 2 : 1);
    const auto recorded =
        std::find_if(device.record.cards.begin(), device.record.cards.end(),
                     [&](const CSyncedCard& c) { return SameResource(c.href, href); });
    QVERIFY(recorded != device.record.cards.end());
    // An empty editedTo means no recorded edit is still pending once the card was saved.
    QVERIFY(recorded->editedTo.isEmpty());
    // Nothing left to do.
    COMPARE_REPORT(Sync(device).report, 0, 0, 0, 0, 0, 0, 0);
}

void TestGroupSync::deleteOnEachSide() {
    CDevice first;
    CDevice second;
    QVERIFY(SharedBook(QStringLiteral("delete"), 3, first, second));

    Remove(first.list, "First1");
    const CGroupSyncResult up = Sync(first);
    QVERIFY2(up.report.Complete(), qPrintable(up.report.error));
    // The third count is deletions going up, the sixth, below, deletions coming down.
    COMPARE_REPORT(up.report, 0, 0, 1, 0, 0, 0, 0);
    QCOMPARE(CardsOnServer(first.record.collection), 2);
    const CGroupSyncResult down = Sync(second);
    COMPARE_REPORT(down.report, 0, 0, 0, 0, 0, 1, 0);
    QCOMPARE(FirstNames(second.list), (QStringList{"First2", "First3"}));

    // Deleted on the server by another client.
    CDavClient other(Account());
    const CDavResult<std::vector<CCardRef>> listed = other.ListCards(first.record.collection);
    QVERIFY(listed.Ok() && listed.value.size() == 2);
    // Whichever card lists first is deleted with its current ETag, as another client that knows
    // the card would.
    const CCardRef victim = listed.value.front();
    QVERIFY(!other.DeleteCard(victim.href, victim.etag).Failed());
    for (CDevice* device : {&first, &second}) {
        const CGroupSyncResult gone = Sync(*device);
        QVERIFY2(gone.report.Complete(), qPrintable(gone.report.error));
        COMPARE_REPORT(gone.report, 0, 0, 0, 0, 0, 1, 0);
        // Each device keeps only the card the other client did not delete.
        QCOMPARE(FirstNames(device->list).size(), 1);
    }
    QCOMPARE(Contents(first.list), Contents(second.list));
}

void TestGroupSync::conflictKeepsBoth() {
    CDevice first;
    CDevice second;
    QVERIFY(SharedBook(QStringLiteral("conflict"), 2, first, second));

    Edit(first.list, "First1", [](CEntry& e) { e.SetMobilePhone("+1 111"); });
    Edit(second.list, "First1", [](CEntry& e) { e.SetMobilePhone("+1 222"); });
    QVERIFY(Sync(first).report.Complete());
    const CGroupSyncResult clash = Sync(second);
    QVERIFY2(clash.report.Complete(), qPrintable(clash.report.error));
    QCOMPARE(clash.report.conflicts, 1);
    // Its own version goes up, the server's stays as a marked second entry.
    QCOMPARE(FirstNames(second.list), (QStringList{"First1", "First1", "First2"}));
    QStringList phones;
    for (const CEntry& entry : second.list) {
        if (entry.GetFirstName() != "First1")
            continue;
        phones << QString::fromStdString(entry.GetMobilePhone());
        const QString note =
            QString::fromStdString(entry.GetNote()).replace(QLatin1String("\r\n"), "\n");
        // The +1 111 entry is first's version brought from the server, so its note gets the
        // conflict header with kNow's time; the entry this device kept has its note untouched.
        // Line endings are normalised first so the header matches either way.
        if (entry.GetMobilePhone() == "+1 111")
            QVERIFY2(note.startsWith(QStringLiteral(
                         "Conflict from the server (2026-12-17 04:00 UTC):\nNote 1")),
                     qPrintable(note));
        else
            QVERIFY2(note.startsWith(QLatin1String("Note 1")), qPrintable(note));
    }
    phones.sort();
    QCOMPARE(phones, (QStringList{"+1 111", "+1 222"}));
    // Two original cards plus the conflict copy.
    QCOMPARE(CardsOnServer(first.record.collection), 3);

    // Both versions reach the other device too; after that all is quiet.
    const CGroupSyncResult after = Sync(first);
    QVERIFY2(after.report.Complete(), qPrintable(after.report.error));
    // First gets the conflict copy as a new entry (fourth count) and second's version over its own
    // entry (fifth count).
    COMPARE_REPORT(after.report, 0, 0, 0, 1, 1, 0, 0);
    QCOMPARE(Contents(first.list), Contents(second.list));
    for (CDevice* device : {&second, &first})
        COMPARE_REPORT(Sync(*device).report, 0, 0, 0, 0, 0, 0, 0);
}

void TestGroupSync::deletedHereChangedThere() {
    CDevice first;
    CDevice second;
    QVERIFY(SharedBook(QStringLiteral("revived"), 1, first, second));

    Edit(second.list, "First1", [](CEntry& e) { e.SetCity("Shelbyville"); });
    QVERIFY(Sync(second).report.Complete());
    Remove(first.list, "First1");
    // The change made elsewhere is not lost to the delete.
    const CGroupSyncResult back = Sync(first);
    QVERIFY2(back.report.Complete(), qPrintable(back.report.error));
    // No deletion goes up; the changed card comes back as a new entry (fourth count 1), so first
    // again holds one entry, with the new city.
    COMPARE_REPORT(back.report, 0, 0, 0, 1, 0, 0, 0);
    QCOMPARE(first.list.GetCount(), 1);
    QCOMPARE(first.list.EntryAt(1)->GetCity(), std::string("Shelbyville"));
    QCOMPARE(CardsOnServer(first.record.collection), 1);
}

void TestGroupSync::raceOnSave() {
    const QUrl book = NewBook(QStringLiteral("race"));
    QVERIFY(book.isValid());
    CDevice device;
    device.record.collection = book;
    orvtest::Append(device.list, Filled(1));
    QVERIFY(Sync(device).report.Complete());
    QCOMPARE(device.record.cards.size(), std::size_t(1));
    // A copy of the record's card, kept from before the next sync changes the record.
    const CSyncedCard card = device.record.cards.front();

    Edit(device.list, "First1", [](CEntry& e) { e.SetMobilePhone("+1 mine"); });
    // Another device saves the card between this sync's read and its save.
    bool raced = false;
    // The hook runs before each step with the card's URL; only the first Save of this card
    // triggers the foreign write, and raced keeps it to once.
    const CGroupSyncResult result = Sync(device, [&](CGroupSync::Step step, const QUrl& href) {
        if (raced || step != CGroupSync::Step::Save || !SameResource(href, card.href))
            return;
        raced = true;
        CDavClient other(Account());
        CEntry theirs = Filled(1);
        theirs.SetMobilePhone("+1 theirs");
        const QByteArray text = NewCardText(theirs, kGroup, CodePage::Utf8, card.uid);
        // The other client's put succeeds because it sends the ETag of the last sync, which the
        // server still holds; the device's own save after it no longer matches and must become a
        // conflict.
        QVERIFY(other.PutCard(card.href, text, card.etag).Ok());
    });
    QVERIFY(raced);
    QVERIFY2(result.report.Complete(), qPrintable(result.report.error));
    QCOMPARE(result.report.conflicts, 1);
    QStringList phones;
    for (const CEntry& entry : device.list)
        phones << QString::fromStdString(entry.GetMobilePhone());
    phones.sort();
    // Both versions end up in the list, one each.
    QCOMPARE(phones, (QStringList{"+1 mine", "+1 theirs"}));
    // On the server: this device's version where the card was, theirs as a copy.
    CDavClient other(Account());
    const CDavResult<CFetchedCards> fetched = other.FetchCards(book, {card.href});
    QVERIFY(fetched.Ok() && fetched.value.cards.size() == 1);
    QVERIFY(fetched.value.cards.front().text.contains("+1 mine"));
    QCOMPARE(CardsOnServer(book), 2);
    COMPARE_REPORT(Sync(device).report, 0, 0, 0, 0, 0, 0, 0);
}

// A private server, so it can be stopped and restarted; the address book is added before Start.
void TestGroupSync::serverStoppedMidSync() {
    orvtest::CRadicaleServer server;
    QVERIFY(server.AddAddressBook(QStringLiteral("book"), QStringLiteral("Book")));
    QVERIFY(server.Start().isEmpty());
    const QUrl book = server.AddressBookUrl(QStringLiteral("book"));
    CDevice first;
    first.record.collection = book;
    for (int n = 1; n <= 10; ++n)
        orvtest::Append(first.list, Filled(n));

    int writes = 0;
    const CGroupSyncResult stopped =
        SyncWith(server, first, [&](CGroupSync::Step step, const QUrl&) {
            // The fourth Save stops the server before its write, so three uploads finished.
            if (step == CGroupSync::Step::Save && ++writes == 4)
                server.Stop();
        });
    QCOMPARE(stopped.report.errorKind, ErrorKind::Network);
    QVERIFY2(stopped.report.error.contains(QLatin1String("cannot be reached")),
             qPrintable(stopped.report.error));
    QCOMPARE(stopped.report.uploaded, 3);
    // The record gains each card as it is saved, so the three finished uploads are remembered and
    // not redone.
    QCOMPARE(first.record.cards.size(), std::size_t(3));
    // The book keeps every entry.
    QCOMPARE(first.list.GetCount(), 10);

    const std::uint16_t port = server.Port();
    QVERIFY(server.Start().isEmpty());
    // The restart must keep the port, or the URLs in the record would point nowhere.
    QCOMPARE(server.Port(), port);
    const CGroupSyncResult resumed = SyncWith(server, first, {});
    QVERIFY2(resumed.report.Complete(), qPrintable(resumed.report.error));
    // Only the seven unsaved entries go up.
    COMPARE_REPORT(resumed.report, 7, 0, 0, 0, 0, 0, 0);
    QCOMPARE(first.list.GetCount(), 10);

    // A second device finds each entry once.
    CDevice second;
    second.record.collection = book;
    const CGroupSyncResult down = SyncWith(server, second, {});
    QVERIFY2(down.report.Complete(), qPrintable(down.report.error));
    QCOMPARE(down.report.downloaded, 10);
    QCOMPARE(Contents(second.list), Contents(first.list));

    // Stopped again while bringing a change down and one up: still nothing lost.
    Edit(second.list, "First1", [](CEntry& e) { e.SetCity("Capital City"); });
    QVERIFY(SyncWith(server, second, {}).report.Complete());
    Edit(first.list, "First2", [](CEntry& e) { e.SetCity("Ogdenville"); });
    // First has second's city change to bring down and its own change to send up; stopping at the
    // first Save leaves the download applied (updatedLocally 1) but the run incomplete.
    const CGroupSyncResult half = SyncWith(server, first, [&](CGroupSync::Step step, const QUrl&) {
        if (step == CGroupSync::Step::Save)
            server.Stop();
    });
    QVERIFY(!half.report.Complete());
    QCOMPARE(half.report.updatedLocally, 1);
    QVERIFY(server.Start().isEmpty());
    QCOMPARE(server.Port(), port);
    const CGroupSyncResult rest = SyncWith(server, first, {});
    QVERIFY2(rest.report.Complete(), qPrintable(rest.report.error));
    // Only the upload is left; the downloaded change is not applied again.
    COMPARE_REPORT(rest.report, 0, 1, 0, 0, 0, 0, 0);
    QVERIFY(SyncWith(server, second, {}).report.Complete());
    QCOMPARE(Contents(second.list), Contents(first.list));
    QCOMPARE(first.list.GetCount(), 10);

    // Stopped after reading what changed, before fetching it: the change is read
    // again next time.
    Edit(second.list, "First3", [](CEntry& e) { e.SetCity("North Haverbrook"); });
    QVERIFY(SyncWith(server, second, {}).report.Complete());
    const CGroupSyncResult unread =
        SyncWith(server, first, [&](CGroupSync::Step step, const QUrl&) {
            // Stopping at Fetch: the changed card was listed but never fetched.
            if (step == CGroupSync::Step::Fetch)
                server.Stop();
        });
    QCOMPARE(unread.report.errorKind, ErrorKind::Network);
    // Nothing is applied, so the next run must list the change again rather than treat it as seen;
    // the fifth count 1 below shows it arriving.
    QVERIFY(unread.changes.Empty());
    QVERIFY(server.Start().isEmpty());
    QCOMPARE(server.Port(), port);
    const CGroupSyncResult reread = SyncWith(server, first, {});
    QVERIFY2(reread.report.Complete(), qPrintable(reread.report.error));
    COMPARE_REPORT(reread.report, 0, 0, 0, 0, 1, 0, 0);
    QCOMPARE(Contents(second.list), Contents(first.list));
}

void TestGroupSync::cardsFromAnotherClient() {
    const QUrl book = NewBook(QStringLiteral("token"));
    QVERIFY(book.isValid());
    CDevice device;
    device.record.collection = book;
    orvtest::Append(device.list, Filled(1));
    orvtest::Append(device.list, Filled(2));
    QVERIFY(Sync(device).report.Complete());
    // Another device adds a card: it arrives through the sync token.
    CDavClient other(Account());
    // Puts Filled(n) as a card from another client, under its own UID at the address CardUrlFor
    // derives from it.
    const auto add = [&](int n) {
        const QString uid = QStringLiteral("from-elsewhere-%1").arg(n);
        const QByteArray text = NewCardText(Filled(n), kGroup, CodePage::Utf8, uid);
        return other.PutCard(CardUrlFor(book, uid), text, {}).Ok();
    };
    QVERIFY(add(3));
    const CGroupSyncResult arrived = Sync(device);
    QVERIFY2(arrived.report.Complete(), qPrintable(arrived.report.error));
    COMPARE_REPORT(arrived.report, 0, 0, 0, 1, 0, 0, 0);
    QCOMPARE(FirstNames(device.list), (QStringList{"First1", "First2", "First3"}));

    // With a token the server never gave, the ETags decide.
    QVERIFY(add(4));
    // A token the server never issued: the sync must fall back to comparing ETags, still find card
    // 4, and replace the token with a new one.
    device.record.syncToken = QStringLiteral("http://radicale.org/ns/sync/0000");
    const CGroupSyncResult listed = Sync(device);
    QVERIFY2(listed.report.Complete(), qPrintable(listed.report.error));
    COMPARE_REPORT(listed.report, 0, 0, 0, 1, 0, 0, 0);
    QCOMPARE(FirstNames(device.list), (QStringList{"First1", "First2", "First3", "First4"}));
    QVERIFY(device.record.syncToken != QStringLiteral("http://radicale.org/ns/sync/0000"));
    QCOMPARE(CardsOnServer(book), 4);
}

void TestGroupSync::wrongPassword() {
    const QUrl book = NewBook(QStringLiteral("locked"));
    QVERIFY(book.isValid());
    CDevice device;
    device.record.collection = book;
    orvtest::Append(device.list, Filled(1));
    // The right user with a wrong password; CGroupSync runs directly, not through SyncDevice, so
    // no state file is read or written.
    CDavClient client({server_.BaseUrl(), server_.User(), QStringLiteral("wrong")});
    CGroupSync sync(client, kGroup, CodePage::Utf8);
    const CGroupSyncResult result = sync.Run(device.list, device.record);
    QCOMPARE(result.report.errorKind, ErrorKind::Unauthorized);
    QVERIFY2(result.report.error.contains(QLatin1String("user name or password")),
             qPrintable(result.report.error));
    QVERIFY(result.changes.Empty());
    // The returned record stays empty: a failed login records no cards and no token.
    QVERIFY(result.record.cards.empty());
    QVERIFY(result.record.syncToken.isEmpty());
    QCOMPARE(CardsOnServer(book), 0);
}

// A record that names a card outside the address book, as a hostile server's reply
// once left one: neither an edit nor a deletion here may write there.
void TestGroupSync::recordOutsideCollection_data() {
    QTest::addColumn<bool>("otherHost");
    QTest::addColumn<bool>("removed"); // the entry removed here, else edited
    QTest::newRow("another address book, edited") << false << false;
    QTest::newRow("another address book, removed") << false << true;
    QTest::newRow("another host, edited") << true << false;
    QTest::newRow("another host, removed") << true << true;
}

void TestGroupSync::recordOutsideCollection() {
    QFETCH(bool, otherHost);
    QFETCH(bool, removed);
    // Turns the data tag into part of a book name, "another host, edited" becoming
    // "another-host-edited", so each row gets its own two books.
    const QString tag = QString::fromLatin1(QTest::currentDataTag())
                            .replace(QLatin1Char(' '), '-')
                            .remove(QLatin1Char(','));
    const QUrl book = NewBook(QStringLiteral("inside-") + tag);
    const QUrl other = NewBook(QStringLiteral("other-") + tag);
    QVERIFY(book.isValid() && other.isValid());
    // A second server that counts connections; its URL serves as the other host.
    CCannedServer elsewhere;
    CDavClient client(Account());
    // A card in the other book, whose ETag is copied into the record so a write guarded by it
    // there would match.
    const QUrl victim = CardUrlFor(other, QStringLiteral("victim"));
    QVERIFY(client
                .PutCard(victim,
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:victim\r\nFN:V\r\n"
                         "N:V;;;;\r\nEND:VCARD\r\n",
                         {})
                .Ok());
    const CDavResult<std::vector<CCardRef>> before = client.ListCards(other);
    QVERIFY(before.Ok() && before.value.size() == 1);

    CDevice device;
    device.record.collection = book;
    orvtest::Append(device.list, Filled(1));
    QVERIFY(Sync(device).report.Complete());
    QCOMPARE(device.record.cards.size(), std::size_t(1));
    const QUrl outside = otherHost ? elsewhere.Url(QStringLiteral("/x/evil.vcf")) : victim;
    // The record's only card is pointed outside book, at the other book's card or at the other
    // host.
    device.record.cards.front().href = outside;
    device.record.cards.front().etag = before.value.front().etag;
    if (removed)
        Remove(device.list, "First1");
    else
        Edit(device.list, "First1", [](CEntry& entry) { entry.SetCity("Elsewhere"); });

    const CGroupSyncResult result = Sync(device);
    QVERIFY2(result.report.Complete(), qPrintable(result.report.error));
    QCOMPARE(result.report.outside.count, 1);
    QCOMPARE(result.report.outside.named, std::vector<QUrl>{outside});
    CSyncPlan plan;
    // A plan with one job for the group, carrying this record, so SyncSummary can name the outside
    // card in its text.
    plan.jobs.push_back({QStringLiteral("Friends"), kGroup, {}, device.record});
    const QString summary = SyncSummary(plan, {result});
    QVERIFY2(summary.contains(outside.toDisplayString()) &&
                 summary.contains(QLatin1String("outside the address book")),
             qPrintable(summary));
    // Untouched there, and forgotten here.
    QCoreApplication::processEvents();
    QCOMPARE(elsewhere.Connections(), 0);
    const CDavResult<std::vector<CCardRef>> after = client.ListCards(other);
    QVERIFY(after.Ok());
    QCOMPARE(after.value.size(), std::size_t(1));
    // The same ETag: the card in the other book was not written.
    QCOMPARE(after.value.front().etag, before.value.front().etag);
    // Every card left in the record lies in book; the outside one was dropped.
    for (const CSyncedCard& card : device.record.cards)
        QVERIFY(InCollection(book, card.href));
    // An edited entry is not lost: it goes up inside the address book.
    QCOMPARE(CardsOnServer(book), removed ? 1 : 2);
}

// Qt Test main with a non-GUI application; the .moc include supplies the meta-object code for the
// test slots.
QTEST_GUILESS_MAIN(TestGroupSync)
#include "tst_groupsync.moc"
