/*
 * Checks CDavClient against two kinds of server. One is a real Radicale instance held in server_,
 * which all its cases share. The others are CCannedServer listeners, each giving one fixed answer
 * and recording the raw requests and connections. initTestCase starts Radicale with two address
 * books, and cases that write first make their own book through NewBook so their cards stay apart.
 * The small helpers build card text with the vcard writer, build multistatus replies, and match
 * hrefs through SameResource. Many canned cases prove a refusal by comparing request or connection
 * counts before and after a call, so "nothing was sent" is itself what the case checks.
 */
#include "CannedServer.h"
#include "RadicaleServer.h"
#include "StoreBuilders.h"
#include "carddav/DavClient.h"
#include "carddav/DavUrl.h"
#include "vcard/VCardReader.h"
#include "vcard/VCardWriter.h"

#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

using namespace carddav;

namespace {

// A card as the program would send it, and its UID.
struct CTestCard {
    // The vCard bytes from vcard::WriteCard, sent unchanged as the body of a PUT.
    QByteArray text;
    QString uid;
};

// A card as the program would send it, and its UID; a card that replaces another
// keeps that one's UID, as servers demand.
CTestCard CardOf(const std::string& first, const std::string& last, const QString& uid = {}) {
    // The text and the UID both come from the same entry and group, so they agree until a UID is
    // forced below.
    const CEntry entry = orvtest::Person(first, last);
    CTestCard card{QByteArray::fromStdString(vcard::WriteCard(entry, "Friends", {})),
                   vcard::CardUid(entry, "Friends")};
    // The forced UID goes in by a plain byte replace of the "UID:" line. If the written text had
    // no such line, the text stays as it was, yet card.uid still takes the given value.
    if (!uid.isEmpty()) {
        card.text.replace("UID:" + card.uid.toUtf8(), "UID:" + uid.toUtf8());
        card.uid = uid;
    }
    return card;
}

// Yields the first name only when parsing gives exactly one card. Zero or several cards give a
// marker string, which fails any comparison with a real name.
QString FirstNameIn(const QByteArray& text) {
    const vcard::CReadResult read = vcard::ReadCards(text.toStdString());
    return read.cards.size() == 1 ? read.cards.front().firstName : QStringLiteral("<no card>");
}

// Linear search using SameResource rather than QUrl equality. The pointer refers into refs and is
// valid only while that vector lives; null means no match.
const CCardRef* Find(const std::vector<CCardRef>& refs, const QUrl& href) {
    for (const CCardRef& ref : refs)
        if (SameResource(ref.href, href))
            return &ref;
    return nullptr;
}

// Membership check by the same SameResource comparison that Find uses.
bool Contains(const std::vector<QUrl>& urls, const QUrl& href) {
    return std::any_of(urls.begin(), urls.end(),
                       [&](const QUrl& url) { return SameResource(url, href); });
}

// A multistatus of one card at href with that ETag, as XML writes it, and its text
// when there is one.
QByteArray OneCard(const QString& href, const QByteArray& etag, const QByteArray& text = {}) {
    // The address-data element is present only when text is non-empty. For example,
    // OneCard("a.vcf", "\"1\"") gives one response with href a.vcf and ETag "1" and no card body.
    // The href and ETag are pasted in raw, so callers pass bytes already in XML form, as
    // headerInjection_data does.
    const QByteArray data =
        text.isEmpty()
            ? QByteArray()
            : "<address-data xmlns=\"urn:ietf:params:xml:ns:carddav\">" + text + "</address-data>";
    return "<multistatus xmlns=\"DAV:\"><response><href>" + href.toUtf8() +
           "</href><propstat><prop><getetag>" + etag + "</getetag>" + data +
           "</prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>";
}

// Account rooted at the canned server's "/", with fixed credentials. Cases search requests and
// error messages for that password literal.
CAccount CannedAccount(const CCannedServer& server) {
    return {server.Url(QStringLiteral("/")), QStringLiteral("tester"), QStringLiteral("pw-secret")};
}

// Passes when the CDavError-like result has not failed; on failure the result's own message is
// shown.
#define VERIFY_OK(result) QVERIFY2(!(result).Failed(), qPrintable((result).message))

} // namespace

// Qt Test fixture. Each private slot is a case, and a slot's _data twin feeds it rows through
// QFETCH. initTestCase runs before every case, so all Radicale-backed cases share one started
// server_.
class TestDavClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void discovery_data();
    void discovery();
    void discoveryOnWorkerThread();
    void createAndRead();
    void putAndFetch();
    void changesAndDelete();
    void encodedHrefs();
    void wrongPassword();
    void serverStopped();
    void certificateChecked();
    void refusedBeforeAnyRequest();
    void redirectOutsideRule();
    void passwordOnlyToItsOrigin_data();
    void passwordOnlyToItsOrigin();
    void hrefsOutsideCollection_data();
    void hrefsOutsideCollection();
    void headerInjection_data();
    void headerInjection();
    void multigetTakesOnlyWhatItAsked();
    void deadline();
    void statusKinds_data();
    void statusKinds();
    void multigetInBatches();
    void timeout();
    void cancelFromAnotherThread();

private:
    // The account's URL decides where discovery starts; the user and password always come from
    // server_.
    CAccount Account(const QUrl& url) const { return {url, server_.User(), server_.Password()}; }
    // A fresh address book for one test, so tests do not see each other's cards.
    QUrl NewBook(CDavClient& client, const QString& name);

    // Started once. Its books and cards outlive each case, which is why discovery ignores unknown
    // names and writers call NewBook.
    orvtest::CRadicaleServer server_;
};

void TestDavClient::initTestCase() {
    // A QSKIP in initTestCase skips the whole class, canned-server cases included, whenever
    // Radicale cannot run.
    if (const QString why = orvtest::CRadicaleServer::Unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(server_.AddAddressBook(QStringLiteral("contacts"), QStringLiteral("Contacts")));
    // A non-ASCII display name, so names are checked through their encoding as well as their text.
    QVERIFY(server_.AddAddressBook(QStringLiteral("work"), QStringLiteral("Work \u00e9")));
    // Start reports failure as a non-empty reason string, shown by QVERIFY2.
    const QString why = server_.Start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

// Returns an invalid QUrl when creation fails, so the caller's isValid check stops the case before
// it writes into a book that is not there.
QUrl TestDavClient::NewBook(CDavClient& client, const QString& name) {
    const QUrl url = server_.AddressBookUrl(name);
    const CDavError made = client.CreateAddressBook(url, name);
    return made.Failed() ? QUrl() : url;
}

void TestDavClient::discovery_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("books");
    const QStringList both{QStringLiteral("Contacts"), QStringLiteral("Work \u00e9")};
    // The root and the well-known address lead to the principal, its home, its books.
    QTest::newRow("root") << QString() << both;
    QTest::newRow("well-known") << QStringLiteral("/.well-known/carddav") << both;
    QTest::newRow("principal") << QStringLiteral("/tester/") << both;
    // Starting inside one book finds only that book, not its sibling.
    QTest::newRow("an address book")
        << QStringLiteral("/tester/contacts/") << QStringList{QStringLiteral("Contacts")};
}

void TestDavClient::discovery() {
    QFETCH(QString, path);
    QFETCH(QStringList, books);
    // Resolving an empty path gives BaseUrl itself (the "root" row); an absolute path such as
    // /tester/ replaces BaseUrl's path.
    CDavClient client(Account(server_.BaseUrl().resolved(QUrl(path))));
    const CDavResult<std::vector<CAddressBook>> found = client.DiscoverAddressBooks();
    QVERIFY2(found.Ok(), qPrintable(found.error.message));
    QStringList names;
    for (const CAddressBook& book : found.value) {
        if (!books.contains(book.displayName))
            continue; // books other tests made
        names << book.displayName;
        // Radicale offers sync-collection and a ctag for every address book.
        QVERIFY(!book.syncToken.isEmpty());
        QVERIFY(!book.ctag.isEmpty());
        // Collection URLs end in '/'; the Contacts URL is compared exactly against AddressBookUrl
        // below.
        QVERIFY(book.url.path().endsWith(QLatin1Char('/')));
    }
    // Sorting makes the check independent of the server's listing order; the expected lists are
    // already sorted ("Contacts" before "Work é").
    names.sort();
    QCOMPARE(names, books);
    // Every row expects Contacts, so its exact URL can be checked in all four rows.
    const auto contacts = std::find_if(found.value.begin(), found.value.end(), [](const auto& b) {
        return b.displayName == QLatin1String("Contacts");
    });
    QVERIFY(contacts != found.value.end());
    QCOMPARE(contacts->url, server_.AddressBookUrl(QStringLiteral("contacts")));
}

void TestDavClient::discoveryOnWorkerThread() {
    CDavResult<std::vector<CAddressBook>> found;
    // Made, used and destroyed on the worker, as a sync does.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        CDavClient client(Account(server_.BaseUrl()));
        found = client.DiscoverAddressBooks();
    }));
    worker->start();
    // A two-minute cap, so a hung client fails the case instead of blocking the run. found is read
    // only after wait reports that the thread has finished.
    QVERIFY(worker->wait(QDeadlineTimer(120000)));
    QVERIFY2(found.Ok(), qPrintable(found.error.message));
    // At least two, since books made by other cases may also be listed.
    QVERIFY(found.value.size() >= 2);
}

void TestDavClient::createAndRead() {
    CDavClient client(Account(server_.BaseUrl()));
    const QUrl url = server_.AddressBookUrl(QStringLiteral("made"));
    VERIFY_OK(client.CreateAddressBook(url, QStringLiteral("Made \u00fc")));
    const CDavResult<CAddressBook> read = client.ReadAddressBook(url);
    QVERIFY2(read.Ok(), qPrintable(read.error.message));
    QCOMPARE(read.value.displayName, QStringLiteral("Made \u00fc"));
    QCOMPARE(read.value.url, url);
    QVERIFY(!read.value.syncToken.isEmpty());
    // The principal is a collection, not an address book.
    const CDavResult<CAddressBook> principal =
        client.ReadAddressBook(server_.BaseUrl().resolved(QUrl(QStringLiteral("/tester/"))));
    // A collection that exists but is not an address book gives BadResponse; one that does not
    // exist gives NotFound.
    QCOMPARE(principal.error.kind, ErrorKind::BadResponse);
    QVERIFY2(principal.error.message.contains(QLatin1String("not an address book")),
             qPrintable(principal.error.message));
    const CDavResult<CAddressBook> missing =
        client.ReadAddressBook(server_.AddressBookUrl(QStringLiteral("none")));
    QCOMPARE(missing.error.kind, ErrorKind::NotFound);
}

void TestDavClient::putAndFetch() {
    CDavClient client(Account(server_.BaseUrl()));
    const QUrl book = NewBook(client, QStringLiteral("put"));
    QVERIFY(book.isValid());
    const CTestCard grace = CardOf("Grace", "Hopper");
    // CardUrlFor derives the card's address inside the book from its UID.
    const QUrl href = CardUrlFor(book, grace.uid);

    // An empty ETag means create only. On success the value is the new ETag.
    const CDavResult<QString> created = client.PutCard(href, grace.text, {});
    QVERIFY2(created.Ok(), qPrintable(created.error.message));
    QVERIFY(!created.value.isEmpty());
    // "New" means new: a second card at the same address is refused.
    const CDavResult<QString> again = client.PutCard(href, grace.text, {});
    QCOMPARE(again.error.kind, ErrorKind::PreconditionFailed);
    // The status is kept next to the kind, so callers can show the raw HTTP code.
    QCOMPARE(again.error.status, 412);

    // Same UID, new first name. It is sent with the creation ETag so it replaces only that
    // version.
    const CTestCard changed = CardOf("Amazing Grace", "Hopper", grace.uid);
    const CDavResult<QString> updated = client.PutCard(href, changed.text, created.value);
    QVERIFY2(updated.Ok(), qPrintable(updated.error.message));
    QVERIFY(!updated.value.isEmpty());
    // The ETag changes with the content, so the creation tag is now stale.
    QVERIFY(updated.value != created.value);
    // Over a version the server no longer has: refused, and said so.
    const CDavResult<QString> stale = client.PutCard(href, grace.text, created.value);
    QCOMPARE(stale.error.kind, ErrorKind::PreconditionFailed);
    // The message names the server as host and port, and the action that failed.
    QVERIFY2(stale.error.message.contains(QStringLiteral("127.0.0.1:%1").arg(server_.Port())),
             qPrintable(stale.error.message));
    QVERIFY2(stale.error.message.contains(QLatin1String("save a card")),
             qPrintable(stale.error.message));

    const CDavResult<std::vector<CCardRef>> listed = client.ListCards(book);
    QVERIFY2(listed.Ok(), qPrintable(listed.error.message));
    // One card only: the refused puts left nothing behind.
    QCOMPARE(listed.value.size(), std::size_t(1));
    QVERIFY(SameResource(listed.value.front().href, href));
    QCOMPARE(listed.value.front().etag, updated.value);

    const QUrl nowhere = CardUrlFor(book, QStringLiteral("nowhere"));
    // nowhere never existed. It comes back in missing, not as an error, beside the card holding
    // the updated text and ETag.
    const CDavResult<CFetchedCards> fetched = client.FetchCards(book, {href, nowhere});
    QVERIFY2(fetched.Ok(), qPrintable(fetched.error.message));
    QCOMPARE(fetched.value.cards.size(), std::size_t(1));
    QCOMPARE(fetched.value.cards.front().href, href);
    QCOMPARE(fetched.value.cards.front().etag, updated.value);
    QCOMPARE(FirstNameIn(fetched.value.cards.front().text), QStringLiteral("Amazing Grace"));
    QCOMPARE(fetched.value.missing.size(), std::size_t(1));
    QCOMPARE(fetched.value.missing.front(), nowhere);
}

void TestDavClient::changesAndDelete() {
    CDavClient client(Account(server_.BaseUrl()));
    const QUrl book = NewBook(client, QStringLiteral("sync"));
    QVERIFY(book.isValid());
    // An empty token asks for the starting state: a fresh book has no changes but does hand out a
    // token.
    const CDavResult<CCollectionChanges> first = client.ChangesSince(book, {});
    QVERIFY2(first.Ok(), qPrintable(first.error.message));
    QVERIFY(first.value.changed.empty());
    QVERIFY(!first.value.syncToken.isEmpty());

    const CTestCard ada = CardOf("Ada", "Lovelace");
    const CTestCard alan = CardOf("Alan", "Turing");
    const QUrl adaHref = CardUrlFor(book, ada.uid);
    const QUrl alanHref = CardUrlFor(book, alan.uid);
    const CDavResult<QString> adaTag = client.PutCard(adaHref, ada.text, {});
    const CDavResult<QString> alanTag = client.PutCard(alanHref, alan.text, {});
    QVERIFY(adaTag.Ok() && alanTag.Ok());

    // Since the first token, both new cards show as changed with exactly the ETags their puts
    // returned, and the token moves on.
    const CDavResult<CCollectionChanges> second = client.ChangesSince(book, first.value.syncToken);
    QVERIFY2(second.Ok(), qPrintable(second.error.message));
    QCOMPARE(second.value.changed.size(), std::size_t(2));
    QVERIFY(Find(second.value.changed, adaHref));
    QCOMPARE(Find(second.value.changed, adaHref)->etag, adaTag.value);
    QVERIFY(second.value.deleted.empty());
    QVERIFY(second.value.syncToken != first.value.syncToken);
    // truncated stays false, since both changes fit in one reply.
    QVERIFY(!second.value.truncated);

    // Deleting a version the server no longer has is refused, like saving over it.
    const CDavResult<QString> adaNew =
        client.PutCard(adaHref, CardOf("Ada", "King", ada.uid).text, adaTag.value);
    QVERIFY(adaNew.Ok());
    // Ada's creation ETag is stale after her update, so deleting with it gives PreconditionFailed.
    // Alan's is current, so his delete works; a second delete finds nothing.
    QCOMPARE(client.DeleteCard(adaHref, adaTag.value).kind, ErrorKind::PreconditionFailed);
    VERIFY_OK(client.DeleteCard(alanHref, alanTag.value));
    QCOMPARE(client.DeleteCard(alanHref, alanTag.value).kind, ErrorKind::NotFound);

    // Since the second token, only Ada's update shows as changed, carrying her newest ETag, and
    // Alan shows as deleted.
    const CDavResult<CCollectionChanges> third = client.ChangesSince(book, second.value.syncToken);
    QVERIFY2(third.Ok(), qPrintable(third.error.message));
    QCOMPARE(third.value.changed.size(), std::size_t(1));
    QVERIFY(Find(third.value.changed, adaHref));
    QCOMPARE(Find(third.value.changed, adaHref)->etag, adaNew.value);
    QCOMPARE(third.value.deleted.size(), std::size_t(1));
    QVERIFY(Contains(third.value.deleted, alanHref));

    // Nothing since: nothing reported, and the token may stay.
    const CDavResult<CCollectionChanges> quiet = client.ChangesSince(book, third.value.syncToken);
    QVERIFY(quiet.Ok());
    QVERIFY(quiet.value.changed.empty() && quiet.value.deleted.empty());

    // A token the server does not know: told apart, so the caller lists everything.
    const CDavResult<CCollectionChanges> unknown =
        client.ChangesSince(book, QStringLiteral("http://radicale.org/ns/sync/0000"));
    // The kind is InvalidSyncToken rather than a generic error, so the caller can tell a forgotten
    // token apart.
    QCOMPARE(unknown.error.kind, ErrorKind::InvalidSyncToken);
    QVERIFY2(unknown.error.message.contains(QLatin1String("read the changes")),
             qPrintable(unknown.error.message));
}

void TestDavClient::encodedHrefs() {
    CDavClient client(Account(server_.BaseUrl()));
    const QUrl book = NewBook(client, QStringLiteral("odd names"));
    QVERIFY(book.isValid());
    // A book name with a space must come out encoded exactly once, as %20.
    QCOMPARE(book.path(QUrl::FullyEncoded), QStringLiteral("/tester/odd%20names/"));
    const CTestCard card = CardOf("Zo\u00eb", "O'Neil");
    // A name the server chose, not one CardUrlFor makes.
    const QUrl href = book.resolved(QUrl(QStringLiteral("%C3%A9t%C3%A9%20%26%20co.vcf")));
    const CDavResult<QString> put = client.PutCard(href, card.text, {});
    QVERIFY2(put.Ok(), qPrintable(put.error.message));

    const CDavResult<std::vector<CCardRef>> listed = client.ListCards(book);
    QVERIFY2(listed.Ok(), qPrintable(listed.error.message));
    QCOMPARE(listed.value.size(), std::size_t(1));
    // Compared by SameResource, and the listed href is fed to FetchCards as given, so the client
    // must accept the server's own spelling of an address it sent.
    QVERIFY2(SameResource(listed.value.front().href, href),
             qPrintable(listed.value.front().href.toString()));
    const CDavResult<CFetchedCards> fetched = client.FetchCards(book, {listed.value.front().href});
    QVERIFY2(fetched.Ok(), qPrintable(fetched.error.message));
    QCOMPARE(fetched.value.cards.size(), std::size_t(1));
    QCOMPARE(FirstNameIn(fetched.value.cards.front().text), QStringLiteral("Zo\u00eb"));
    // Clean-up uses the ETag from the listing.
    VERIFY_OK(client.DeleteCard(href, listed.value.front().etag));
}

void TestDavClient::wrongPassword() {
    // A password that differs from the real one by a prefix.
    const QString wrong = QStringLiteral("not-%1").arg(server_.Password());
    CDavClient client({server_.BaseUrl(), server_.User(), wrong});
    const CDavResult<std::vector<CAddressBook>> found = client.DiscoverAddressBooks();
    QCOMPARE(found.error.kind, ErrorKind::Unauthorized);
    QCOMPARE(found.error.status, 401);
    QVERIFY2(found.error.message.contains(QStringLiteral("127.0.0.1:%1").arg(server_.Port())),
             qPrintable(found.error.message));
    QVERIFY2(found.error.message.contains(QLatin1String("user name or password")),
             qPrintable(found.error.message));
    // Neither the password nor the name of the header that carries it may appear in the message.
    QVERIFY(!found.error.message.contains(server_.Password()));
    QVERIFY(!found.error.message.contains(QLatin1String("Authorization")));
    // Every kind of request says the same.
    const QUrl contacts = server_.AddressBookUrl(QStringLiteral("contacts"));
    QCOMPARE(
        client.PutCard(CardUrlFor(contacts, QStringLiteral("x")), "BEGIN:VCARD", {}).error.kind,
        ErrorKind::Unauthorized);
    QCOMPARE(client.ListCards(contacts).error.kind, ErrorKind::Unauthorized);
}

void TestDavClient::serverStopped() {
    // A private server, so stopping it leaves server_ running for the other cases.
    orvtest::CRadicaleServer server;
    QVERIFY(server.AddAddressBook(QStringLiteral("book"), QStringLiteral("Book")));
    QVERIFY(server.Start().isEmpty());
    CDavClient client({server.BaseUrl(), server.User(), server.Password()});
    const QUrl book = server.AddressBookUrl(QStringLiteral("book"));
    QVERIFY(client.ListCards(book).Ok());

    // Once stopped, the same call fails as Network. The message gives the action, the address and
    // then a reason in parentheses.
    server.Stop();
    const CDavResult<std::vector<CCardRef>> down = client.ListCards(book);
    QCOMPARE(down.error.kind, ErrorKind::Network);
    QVERIFY2(down.error.message.startsWith(
                 QStringLiteral("Could not list the cards on 127.0.0.1:%1: the server cannot "
                                "be reached (")
                     .arg(server.Port())),
             qPrintable(down.error.message));
    QVERIFY(!down.error.message.contains(server.Password()));
}

void TestDavClient::certificateChecked() {
    orvtest::CRadicaleServer server;
    // The case is skipped where TLS cannot be set up. Where it can, the client must reject the
    // self-signed certificate, not trust it.
    if (const QString why = server.UseSelfSignedTls(); !why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(server.AddAddressBook(QStringLiteral("book"), QStringLiteral("Book")));
    const QString why = server.Start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(server.BaseUrl().scheme(), QStringLiteral("https"));
    CDavClient client({server.BaseUrl(), server.User(), server.Password()});
    const CDavResult<std::vector<CAddressBook>> found = client.DiscoverAddressBooks();
    QCOMPARE(found.error.kind, ErrorKind::Network);
    QVERIFY2(found.error.message.contains(QStringLiteral("127.0.0.1:%1").arg(server.Port())),
             qPrintable(found.error.message));
    QVERIFY2(found.error.message.contains(QLatin1String("certificate is not trusted")),
             qPrintable(found.error.message));
}

void TestDavClient::refusedBeforeAnyRequest() {
    // 0.0.0.0 reaches this computer on Linux, but is no loopback name: a client that
    // sent anything would be seen by the listener.
    CCannedServer listener;
    // A valid empty multistatus, so a client that did connect would show up in the connection
    // count, not as a parse error.
    listener.SetAnswer(CCannedServer::Answer("207 Multi-Status", "<multistatus xmlns=\"DAV:\"/>"));
    const QUrl plain(QStringLiteral("http://0.0.0.0:%1/tester/contacts/").arg(listener.Port()));
    CDavClient client({plain, QStringLiteral("tester"), QStringLiteral("pw-secret")});
    const CDavResult<std::vector<CAddressBook>> found = client.DiscoverAddressBooks();
    QCOMPARE(found.error.kind, ErrorKind::RefusedAddress);
    QVERIFY2(found.error.message.contains(QLatin1String("https://")),
             qPrintable(found.error.message));
    QCOMPARE(client.ListCards(plain).error.kind, ErrorKind::RefusedAddress);
    QCOMPARE(client.PutCard(CardUrlFor(plain, QStringLiteral("x")), "x", {}).error.kind,
             ErrorKind::RefusedAddress);
    QCOMPARE(client.DeleteCard(CardUrlFor(plain, QStringLiteral("x")), {}).kind,
             ErrorKind::RefusedAddress);
    // processEvents lets the listener accept any pending connection before Connections is read.
    // Zero means every refused call ended before connecting.
    QCoreApplication::processEvents();
    QCOMPARE(listener.Connections(), 0);
}

void TestDavClient::redirectOutsideRule() {
    CCannedServer elsewhere;
    CCannedServer redirecting;
    redirecting.SetAnswer(CCannedServer::Answer(
        "301 Moved Permanently", {},
        QStringLiteral("Location: http://0.0.0.0:%1/dav/\r\n").arg(elsewhere.Port()).toUtf8()));
    CDavClient client({redirecting.Url(QStringLiteral("/dav/")), QStringLiteral("tester"),
                       QStringLiteral("pw-secret")});
    const CDavResult<std::vector<CCardRef>> listed =
        client.ListCards(redirecting.Url(QStringLiteral("/dav/")));
    QCOMPARE(listed.error.kind, ErrorKind::RefusedAddress);
    // Exactly one request: the redirect was seen but not followed.
    QCOMPARE(redirecting.Requests().size(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(elsewhere.Connections(), 0);
}

void TestDavClient::passwordOnlyToItsOrigin_data() {
    QTest::addColumn<QString>(
        "redirect"); // where the account's server sends the client; empty: nowhere
    QTest::addColumn<bool>("sent");
    QTest::newRow("the account's own server") << QString() << true;
    // %1 is filled with the asking server's port, so only the port differs from the account's
    // origin.
    QTest::newRow("another port") << QStringLiteral("http://127.0.0.1:%1/dav/") << false;
    // Another host, on loopback so that no test depends on how names resolve.
    QTest::newRow("another host") << QStringLiteral("http://127.0.0.2:%1/dav/") << false;
}

void TestDavClient::passwordOnlyToItsOrigin() {
    QFETCH(QString, redirect);
    QFETCH(bool, sent);
    CCannedServer asking(redirect.contains(QLatin1String("127.0.0.2"))
                             ? QStringLiteral("127.0.0.2")
                             : QStringLiteral("127.0.0.1"));
    // It demands Basic credentials, to see whether the client answers a foreign origin with the
    // password.
    asking.SetAnswer(
        CCannedServer::Answer("401 Unauthorized", {}, "WWW-Authenticate: Basic realm=\"dav\"\r\n"));
    CCannedServer account;
    // With no redirect, the account's own server makes the demand, and sending credentials there
    // is expected.
    if (redirect.isEmpty())
        account.SetAnswer(CCannedServer::Answer("401 Unauthorized", {},
                                                "WWW-Authenticate: Basic realm=\"dav\"\r\n"));
    else
        account.SetAnswer(
            CCannedServer::Answer("307 Temporary Redirect", {},
                                  "Location: " + redirect.arg(asking.Port()).toUtf8() + "\r\n"));
    CDavClient client(CannedAccount(account));
    const CDavResult<std::vector<CCardRef>> listed =
        client.ListCards(account.Url(QStringLiteral("/dav/")));
    QCOMPARE(listed.error.kind, ErrorKind::Unauthorized);
    QVERIFY(!listed.error.message.contains(QLatin1String("pw-secret")));
    // The server that sent the 401 is the one whose requests are searched.
    const CCannedServer& asked = redirect.isEmpty() ? account : asking;
    QVERIFY(!asked.Requests().isEmpty());
    bool authorized = false;
    // Lowercased and anchored after CRLF, so the case of the header name does not matter and a
    // mention in a body does not count.
    for (const QByteArray& request : asked.Requests())
        authorized = authorized || request.toLower().contains("\r\nauthorization:");
    QCOMPARE(authorized, sent);
    // When withheld, the message must say which origin the password is kept for.
    if (!sent)
        QVERIFY2(listed.error.message.contains(
                     QStringLiteral("goes only to 127.0.0.1:%1").arg(account.Port())),
                 qPrintable(listed.error.message));
}

// A reply may name only cards inside the collection it is about; the rest are
// handed back to be named to the user, and never requested.
void TestDavClient::hrefsOutsideCollection_data() {
    // %1 is filled only in rows that contain it; the other rows name fixed addresses.
    QTest::addColumn<QString>("href"); // %1: the canned server's port
    QTest::addColumn<bool>("inside");
    QTest::newRow("relative") << QStringLiteral("a.vcf") << true;
    QTest::newRow("whole address") << QStringLiteral("http://127.0.0.1:%1/book/a.vcf") << true;
    QTest::newRow("up and out") << QStringLiteral("../../other/card.vcf") << false;
    QTest::newRow("another host") << QStringLiteral("http://127.0.0.2:8802/x/evil.vcf") << false;
    QTest::newRow("another port") << QStringLiteral("http://127.0.0.1:1/book/a.vcf") << false;
    QTest::newRow("another scheme") << QStringLiteral("https://127.0.0.1:%1/book/a.vcf") << false;
    // %2F is an encoded slash. Decoded, this name climbs out of the collection, so it must count
    // as outside.
    QTest::newRow("encoded slash") << QStringLiteral("a%2F..%2F..%2Fx.vcf") << false;
    QTest::newRow("the collection's parent") << QStringLiteral("/") << false;
}

void TestDavClient::hrefsOutsideCollection() {
    QFETCH(QString, href);
    QFETCH(bool, inside);
    CCannedServer canned;
    // named is the href as the reply carries it; resolved is what the client should make of it
    // against /book/.
    const QString named = href.contains(QLatin1String("%1")) ? href.arg(canned.Port()) : href;
    canned.SetAnswer(
        CCannedServer::Answer("207 Multi-Status", OneCard(named, "\"1\"", "BEGIN:VCARD")));
    CDavClient client(CannedAccount(canned));
    const QUrl book = canned.Url(QStringLiteral("/book/"));
    const QUrl resolved = ResolveHref(book, named);

    // The one canned reply serves all three calls: changes, listing and fetch.
    const CDavResult<CCollectionChanges> changes = client.ChangesSince(book, {});
    QVERIFY2(changes.Ok(), qPrintable(changes.error.message));
    COutsideHrefs listedOutside;
    const CDavResult<std::vector<CCardRef>> listed = client.ListCards(book, &listedOutside);
    QVERIFY2(listed.Ok(), qPrintable(listed.error.message));
    // Counting requests from here shows whether FetchCards sent anything at all.
    const int before = canned.Requests().size();
    const CDavResult<CFetchedCards> fetched = client.FetchCards(book, {resolved});
    QVERIFY2(fetched.Ok(), qPrintable(fetched.error.message));

    // Inside: each call gives one card, nothing is counted as outside, and the fetch costs exactly
    // one request.
    if (inside) {
        QCOMPARE(changes.value.changed.size(), std::size_t(1));
        QCOMPARE(listed.value.size(), std::size_t(1));
        QCOMPARE(fetched.value.cards.size(), std::size_t(1));
        QCOMPARE(changes.value.outside.count + listedOutside.count + fetched.value.outside.count,
                 0);
        QCOMPARE(canned.Requests().size(), before + 1);
        return;
    }
    QVERIFY(changes.value.changed.empty());
    QVERIFY(listed.value.empty());
    const std::vector<const COutsideHrefs*> all{&changes.value.outside, &listedOutside,
                                                &fetched.value.outside};
    // Outside: every call reports the same single href, resolved, both in count and in named.
    for (const COutsideHrefs* outside : all) {
        QCOMPARE(outside->count, 1);
        QCOMPARE(outside->named.size(), std::size_t(1));
        QCOMPARE(outside->named.front(), resolved);
    }
    // Not asked for: not even a request to the collection.
    QVERIFY(fetched.value.cards.empty() && fetched.value.missing.empty());
    QCOMPARE(canned.Requests().size(), before);
}

void TestDavClient::headerInjection_data() {
    QTest::addColumn<QString>("etag");
    QTest::addColumn<QByteArray>("inXml"); // the same tag as a reply would carry it
    QTest::newRow("CR LF and a header") << QStringLiteral("\"1\"\r\nX-Injected: yes")
                                        << QByteArray("\"1\"&#13;&#10;X-Injected: yes");
    QTest::newRow("LF") << QStringLiteral("\"1\"\nX-Injected: yes")
                        << QByteArray("\"1\"&#10;X-Injected: yes");
    QTest::newRow("CR") << QStringLiteral("\"1\"\rX") << QByteArray("\"1\"&#13;X");
}

void TestDavClient::headerInjection() {
    QFETCH(QString, etag);
    QFETCH(QByteArray, inXml);
    CCannedServer canned;
    canned.SetAnswer(
        CCannedServer::Answer("207 Multi-Status", OneCard("a.vcf", inXml, "BEGIN:VCARD")));
    CDavClient client(CannedAccount(canned));
    const QUrl book = canned.Url(QStringLiteral("/book/"));
    const QUrl card = canned.Url(QStringLiteral("/book/a.vcf"));

    // Read from a reply: the reply is refused, and says why.
    const CDavResult<CCollectionChanges> changes = client.ChangesSince(book, {});
    // A tag holding a line break is rejected while the reply is read, and the message speaks of
    // the version tag.
    QCOMPARE(changes.error.kind, ErrorKind::BadResponse);
    QVERIFY2(changes.error.message.contains(QLatin1String("version tag")),
             qPrintable(changes.error.message));
    QVERIFY(changes.value.changed.empty());
    QCOMPARE(client.ListCards(book).error.kind, ErrorKind::BadResponse);
    QCOMPARE(client.FetchCards(book, {card}).error.kind, ErrorKind::BadResponse);

    // Given back from anywhere: nothing goes out.
    const int before = canned.Requests().size();
    // Refused before sending. The message names If-Match, the header the tag would have gone into.
    const CDavResult<QString> put = client.PutCard(card, "BEGIN:VCARD", etag);
    QCOMPARE(put.error.kind, ErrorKind::BadResponse);
    QVERIFY2(put.error.message.contains(QLatin1String("If-Match")), qPrintable(put.error.message));
    QCOMPARE(client.DeleteCard(card, etag).kind, ErrorKind::BadResponse);
    // processEvents lets any connection reach the canned server before the count is compared.
    QCoreApplication::processEvents();
    QCOMPARE(canned.Requests().size(), before);
}

void TestDavClient::multigetTakesOnlyWhatItAsked() {
    CCannedServer canned;
    // The card asked for twice, one not asked for, and one response that names the
    // asked one with many others: only the first answer for the asked card counts.
    QByteArray many;
    // One response lists 1000 hrefs. Like b.vcf, which was never asked for, it yields no card.
    for (int n = 0; n < 1000; ++n)
        many += "<href>x" + QByteArray::number(n) + ".vcf</href>";
    const QByteArray body =
        "<multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">"
        "<response><href>b.vcf</href><propstat><prop><getetag>\"b\"</getetag>"
        "<C:address-data>FN:B</C:address-data></prop><status>HTTP/1.1 200 OK</status>"
        "</propstat></response>"
        "<response><href>a.vcf</href>" +
        many +
        "<status>HTTP/1.1 200 OK</status></response>"
        "<response><href>a.vcf</href><propstat><prop><getetag>\"a1\"</getetag>"
        "<C:address-data>FN:A1</C:address-data></prop><status>HTTP/1.1 200 OK</status>"
        "</propstat></response>"
        "<response><href>/book/a.vcf</href><propstat><prop><getetag>\"a2\"</getetag>"
        "<C:address-data>FN:A2</C:address-data></prop><status>HTTP/1.1 200 OK</status>"
        "</propstat></response></multistatus>";
    canned.SetAnswer(CCannedServer::Answer("207 Multi-Status", body));
    CDavClient client(CannedAccount(canned));
    const QUrl book = canned.Url(QStringLiteral("/book/"));
    const QUrl a = canned.Url(QStringLiteral("/book/a.vcf"));
    const QUrl c = canned.Url(QStringLiteral("/book/c.vcf"));
    // Expected: the "a1" response. The later /book/a.vcf response, with ETag "a2", resolves to the
    // same card and is ignored.
    const CDavResult<CFetchedCards> fetched = client.FetchCards(book, {a, c});
    QVERIFY2(fetched.Ok(), qPrintable(fetched.error.message));
    QCOMPARE(fetched.value.cards.size(), std::size_t(1));
    QCOMPARE(fetched.value.cards.front().href, a);
    QCOMPARE(fetched.value.cards.front().etag, QStringLiteral("\"a1\""));
    QCOMPARE(fetched.value.cards.front().text, QByteArray("FN:A1"));
    // c was asked for but never answered, so it is reported missing.
    QCOMPARE(fetched.value.missing, std::vector<QUrl>{c});
}

void TestDavClient::deadline() {
    CCannedServer trickling;
    // Never silent for long, and far slower in all than the deadline allows.
    trickling.SetAnswer(CCannedServer::Answer("207 Multi-Status", OneCard("a.vcf", "\"1\"")));
    trickling.SetDrip(std::chrono::milliseconds(20));
    CDavClient client(CannedAccount(trickling));
    // The per-wait timeout is far above the deadline, so only the 300 ms deadline can end the
    // call.
    client.SetTimeout(std::chrono::seconds(30));
    client.SetDeadline(std::chrono::milliseconds(300));
    const CDavResult<std::vector<CCardRef>> listed =
        client.ListCards(trickling.Url(QStringLiteral("/book/")));
    QCOMPARE(listed.error.kind, ErrorKind::Timeout);
    // 300 ms is reported as "1 second" in the message.
    QVERIFY2(listed.error.message.contains(
                 QStringLiteral("on 127.0.0.1:%1: the server did not finish its answer within 1 "
                                "second.")
                     .arg(trickling.Port())),
             qPrintable(listed.error.message));
}

void TestDavClient::statusKinds_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("says");
    using C = CCannedServer;
    QTest::newRow("507") << C::Answer("507 Insufficient Storage")
                         << int(ErrorKind::InsufficientStorage)
                         << QStringLiteral("no room left (HTTP 507)");
    QTest::newRow("500") << C::Answer("500 Internal Server Error") << int(ErrorKind::ServerError)
                         << QStringLiteral("HTTP 500 Internal Server Error");
    QTest::newRow("403 plain") << C::Answer("403 Forbidden") << int(ErrorKind::Forbidden)
                               << QStringLiteral("refused access (HTTP 403)");
    // A 409 whose DAV error names valid-sync-token means the token is unknown, not a generic
    // conflict.
    QTest::newRow("409 stale token")
        << C::Answer("409 Conflict", "<D:error xmlns:D=\"DAV:\"><D:valid-sync-token/></D:error>")
        << int(ErrorKind::InvalidSyncToken) << QStringLiteral("HTTP 409");
    QTest::newRow("not XML") << C::Answer("207 Multi-Status", "<html>oops")
                             << int(ErrorKind::BadResponse) << QStringLiteral("could not be read");
    // The REPORT must get 207. A 200 is refused even with a multistatus body.
    QTest::newRow("200 instead of 207")
        << C::Answer("200 OK", "<multistatus xmlns=\"DAV:\"/>") << int(ErrorKind::BadResponse)
        << QStringLiteral("HTTP 200 instead of a multistatus");
    // Location points back to the same canned server, which repeats the 302 until the client gives
    // up.
    QTest::newRow("too many redirects")
        << C::Answer("302 Found", {}, "Location: /again/\r\n") << int(ErrorKind::ServerError)
        << QStringLiteral("too many redirects");
    // 410 Gone counts as NotFound.
    QTest::newRow("410") << C::Answer("410 Gone") << int(ErrorKind::NotFound)
                         << QStringLiteral("HTTP 410");
}

void TestDavClient::statusKinds() {
    QFETCH(QByteArray, answer);
    QFETCH(int, kind);
    QFETCH(QString, says);
    CCannedServer canned;
    canned.SetAnswer(answer);
    CDavClient client(
        {canned.Url(QStringLiteral("/")), QStringLiteral("tester"), QStringLiteral("pw-secret")});
    const CDavResult<CCollectionChanges> changes =
        client.ChangesSince(canned.Url(QStringLiteral("/book/")), QStringLiteral("t1"));
    QCOMPARE(int(changes.error.kind), kind);
    QVERIFY2(changes.error.message.startsWith(
                 QStringLiteral("Could not read the changes on 127.0.0.1:%1: ").arg(canned.Port())),
             qPrintable(changes.error.message));
    QVERIFY2(changes.error.message.contains(says), qPrintable(changes.error.message));
    // The request was the sync-collection REPORT at the collection, Depth 0.
    QVERIFY(!canned.Requests().isEmpty());
    const QByteArray request = canned.Requests().front();
    // The request line carries only the path, so the REPORT went to /book/ itself.
    QVERIFY2(request.startsWith("REPORT /book/ HTTP/1.1\r\n"), request.constData());
    QVERIFY(request.contains("\r\nDepth: 0\r\n"));
    QVERIFY(request.contains(">t1</"));
}

void TestDavClient::multigetInBatches() {
    CCannedServer canned;
    canned.SetAnswer(CCannedServer::Answer("207 Multi-Status", "<multistatus xmlns=\"DAV:\"/>"));
    CDavClient client(
        {canned.Url(QStringLiteral("/")), QStringLiteral("tester"), QStringLiteral("pw-secret")});
    const QUrl book = canned.Url(QStringLiteral("/book/"));
    std::vector<QUrl> hrefs;
    // kMultigetBatch + 1 hrefs: one full batch plus one left over. With a batch of N, the first
    // request carries N hrefs and the second carries c N alone.
    for (std::size_t n = 0; n < CDavClient::kMultigetBatch + 1; ++n)
        hrefs.push_back(CardUrlFor(book, QStringLiteral("c%1").arg(n)));
    const CDavResult<CFetchedCards> fetched = client.FetchCards(book, hrefs);
    QVERIFY2(fetched.Ok(), qPrintable(fetched.error.message));
    QVERIFY(fetched.value.cards.empty());
    // An empty multistatus returns every asked href as missing, in the order asked.
    QCOMPARE(fetched.value.missing, hrefs);
    QCOMPARE(canned.Requests().size(), 2);
    // Counting relies on the "d:" prefix the client writes before href.
    QCOMPARE(canned.Requests().front().count("<d:href>"), qsizetype(CDavClient::kMultigetBatch));
    QCOMPARE(canned.Requests().back().count("<d:href>"), qsizetype(1));
    QVERIFY(canned.Requests().back().contains(
        QStringLiteral("<d:href>/book/c%1.vcf</d:href>").arg(CDavClient::kMultigetBatch).toUtf8()));
}

void TestDavClient::timeout() {
    CCannedServer silent;
    // The silent server never answers, so only the client's own timeout can end the put.
    silent.SetSilent();
    CDavClient client(
        {silent.Url(QStringLiteral("/")), QStringLiteral("tester"), QStringLiteral("pw-secret")});
    client.SetTimeout(std::chrono::milliseconds(300));
    const CDavResult<QString> put =
        client.PutCard(silent.Url(QStringLiteral("/book/a.vcf")), "BEGIN:VCARD", {});
    // 300 ms is reported as "1 second", as in the deadline case.
    QCOMPARE(put.error.kind, ErrorKind::Timeout);
    QVERIFY2(put.error.message.contains(
                 QStringLiteral("on 127.0.0.1:%1: the server did not answer within 1 second.")
                     .arg(silent.Port())),
             qPrintable(put.error.message));
}

void TestDavClient::cancelFromAnotherThread() {
    CCannedServer silent;
    silent.SetSilent();
    std::atomic<bool> asked{false};
    // The callback runs once the request reaches the server, so the flag shows that the call is in
    // flight.
    silent.SetOnRequest([&] { asked = true; });
    CDavClient client(
        {silent.Url(QStringLiteral("/")), QStringLiteral("tester"), QStringLiteral("pw-secret")});
    // Long enough that only the cancel can end the wait.
    client.SetTimeout(std::chrono::minutes(10));
    std::atomic<bool> returned{false};
    // The canceller waits until the server has the request, so Cancel meets a live call. The
    // returned flag stops the spin if the call ends first.
    std::thread canceller([&] {
        while (!asked && !returned)
            std::this_thread::yield();
        // Called from a thread other than the one blocked in ListCards.
        client.Cancel();
    });
    const CDavResult<std::vector<CCardRef>> listed =
        client.ListCards(silent.Url(QStringLiteral("/book/")));
    // Set before join, so a canceller still spinning is released.
    returned = true;
    canceller.join();
    QCOMPARE(listed.error.kind, ErrorKind::Cancelled);
    QVERIFY2(listed.error.message.contains(QLatin1String("Cancelled")),
             qPrintable(listed.error.message));
    // Later requests end at once, without reaching the server.
    const int before = silent.Requests().size();
    // Cancel stays in effect: later calls end as Cancelled without making a request.
    QCOMPARE(client.DeleteCard(silent.Url(QStringLiteral("/book/a.vcf")), {}).kind,
             ErrorKind::Cancelled);
    QCoreApplication::processEvents();
    QCOMPARE(silent.Requests().size(), before);
}

// Creates a QCoreApplication without a GUI, which the processEvents calls above need.
QTEST_GUILESS_MAIN(TestDavClient)
#include "tst_davclient.moc"
