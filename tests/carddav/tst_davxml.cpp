#include "TestFiles.h"
#include "carddav/DavError.h"
#include "carddav/DavUrl.h"
#include "carddav/DavXml.h"

#include <QCryptographicHash>
#include <QTest>
#include <QXmlStreamReader>

using namespace carddav;

namespace {

// One response on a line: href, status, etag, name, token, ctag, kinds, principal,
// homes, card text; what is empty shows as nothing between the bars.
QString Describe(const CDavResponse& response) {
    QStringList kinds;
    if (response.collection)
        kinds << QStringLiteral("collection");
    if (response.addressBook)
        kinds << QStringLiteral("addressbook");
    const auto urls = [](const std::vector<QUrl>& list) {
        QStringList texts;
        for (const QUrl& url : list)
            texts << url.toString();
        return texts.join(QLatin1Char(','));
    };
    return QStringList{response.href.toString(),
                       response.status ? QString::number(response.status) : QString(),
                       response.etag,
                       response.displayName,
                       response.syncToken,
                       response.ctag,
                       kinds.join(QLatin1Char('+')),
                       urls(response.currentUserPrincipal),
                       urls(response.addressBookHomeSet),
                       response.hasAddressData ? QString::fromUtf8(response.addressData)
                                               : QString()}
        .join(QLatin1Char('|'));
}

const QUrl kRequest(QStringLiteral("https://dav.example.com/alice/contacts/"));

// inner inside levels elements of a namespace no reader knows.
QByteArray Nested(int levels, const QByteArray& inner = {}) {
    return QByteArray("<x:n xmlns:x=\"urn:x\">").repeated(levels) + inner +
           QByteArray("</x:n>").repeated(levels);
}

// One response of a multistatus about card.vcf with these properties.
QByteArray WithProps(const QByteArray& props) {
    return "<multistatus xmlns=\"DAV:\"><response><href>card.vcf</href><propstat><prop>" + props +
           "</prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>";
}

// Replies of each kind the client reads, for damaging at random.
const std::vector<std::string> kReplies{
    "<?xml version='1.0' encoding='utf-8'?>\n"
    "<multistatus xmlns=\"DAV:\" xmlns:CR=\"urn:ietf:params:xml:ns:carddav\" "
    "xmlns:CS=\"http://calendarserver.org/ns/\"><response><href>/alice/</href><propstat><prop>"
    "<CR:addressbook-home-set><href>/alice/</href></CR:addressbook-home-set>"
    "<current-user-principal><href>/alice/</href></current-user-principal>"
    "<resourcetype><collection/><CR:addressbook/></resourcetype><CS:getctag>\"c\"</CS:getctag>"
    "<displayname>Caf&#233;</displayname></prop><status>HTTP/1.1 200 OK</status></propstat>"
    "</response></multistatus>",
    "<d:multistatus xmlns:d=\"DAV:\"><d:sync-token>http://x/ns/sync/9</d:sync-token>"
    "<d:response><d:href>a%20b.vcf</d:href><d:propstat><d:prop><d:getetag>\"1\"</d:getetag>"
    "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
    "<d:response><d:href>../contacts/g.vcf</d:href><d:href>h.vcf</d:href>"
    "<d:status>HTTP/1.1 404 Not Found</d:status></d:response></d:multistatus>",
    "<d:multistatus xmlns:d=\"DAV:\" xmlns:card=\"urn:ietf:params:xml:ns:carddav\">"
    "<d:response><d:href>/alice/contacts/1.vcf</d:href><d:propstat><d:prop>"
    "<d:getetag>W/\"5\"</d:getetag><card:address-data><![CDATA[BEGIN:VCARD\r\n"
    "FN:A & B\r\nEND:VCARD\r\n]]></card:address-data></d:prop>"
    "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>",
};

} // namespace

class TestDavXml : public QObject {
    Q_OBJECT
private slots:
    void multistatus_data();
    void multistatus();
    void notMultistatus_data();
    void notMultistatus();
    void hostileReplies_data();
    void hostileReplies();
    void anyBytesReadSafely();
    void precondition_data();
    void precondition();
    void statusLine_data();
    void statusLine();
    void addressRule_data();
    void addressRule();
    void hrefs_data();
    void hrefs();
    void inCollection_data();
    void inCollection();
    void headerValues_data();
    void headerValues();
    void cardUrl_data();
    void cardUrl();
    void requestBodies();
    void errorMessages_data();
    void errorMessages();
};

void TestDavXml::multistatus_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("responses");
    QTest::addColumn<QString>("syncToken");

    // Radicale's own way: DAV: as the default namespace, CardDAV under CR.
    QTest::newRow("default namespace")
        << QByteArray("<?xml version='1.0' encoding='utf-8'?>\n"
                      "<multistatus xmlns=\"DAV:\" xmlns:CR=\"urn:ietf:params:xml:ns:carddav\">"
                      "<response><href>/alice/</href><propstat><prop>"
                      "<CR:addressbook-home-set><href>/alice/</href></CR:addressbook-home-set>"
                      "<current-user-principal><href>/alice/</href></current-user-principal>"
                      "</prop><status>HTTP/1.1 200 OK</status></propstat></response>"
                      "</multistatus>")
        << QStringList{"https://dav.example.com/alice/|||||||https://dav.example.com/alice/|"
                       "https://dav.example.com/alice/|"}
        << QString();
    // Other prefixes, absolute hrefs, the Calendar Server's ctag, and a 404 propstat
    // whose displayname must not count.
    QTest::newRow("prefixes and 404 propstat")
        << QByteArray("<D:multistatus xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\" "
                      "xmlns:x=\"http://calendarserver.org/ns/\">"
                      "<D:response><D:href>https://dav.example.com/alice/contacts/</D:href>"
                      "<D:propstat><D:prop><D:resourcetype><D:collection/><C:addressbook/>"
                      "</D:resourcetype><x:getctag>\"c7\"</x:getctag>"
                      "<D:sync-token>  tok-1  </D:sync-token></D:prop>"
                      "<D:status>HTTP/1.1 200 OK</D:status></D:propstat>"
                      "<D:propstat><D:prop><D:displayname>Should not count</D:displayname>"
                      "</D:prop><D:status>HTTP/1.1 404 Not Found</D:status></D:propstat>"
                      "</D:response></D:multistatus>")
        << QStringList{"https://dav.example.com/alice/contacts/||||tok-1|\"c7\"|"
                       "collection+addressbook|||"}
        << QString();
    // Same local names in foreign namespaces are not WebDAV's.
    QTest::newRow("foreign namespaces ignored")
        << QByteArray("<a:multistatus xmlns:a=\"DAV:\" xmlns:b=\"urn:other\">"
                      "<a:response><a:href>card.vcf</a:href><a:propstat><a:prop>"
                      "<b:getetag>\"wrong\"</b:getetag><a:getetag>\"right\"</a:getetag>"
                      "<b:resourcetype><a:collection/></b:resourcetype>"
                      "</a:prop><a:status>HTTP/1.1 200 OK</a:status></a:propstat></a:response>"
                      "<b:response><a:href>other.vcf</a:href></b:response>"
                      "</a:multistatus>")
        << QStringList{"https://dav.example.com/alice/contacts/card.vcf||\"right\"|||||||"}
        << QString();
    // Relative, dot-dot and percent-encoded hrefs, a deleted card, the new token.
    QTest::newRow("sync-collection")
        << QByteArray("<multistatus xmlns=\"DAV:\"><sync-token>http://x/ns/sync/9</sync-token>"
                      "<response><href>a%20b.vcf</href><propstat><prop><getetag>\"1\"</getetag>"
                      "</prop><status>HTTP/1.1 200 OK</status></propstat></response>"
                      "<response><href>../contacts/gone%C3%A9.vcf</href>"
                      "<status>HTTP/1.1 404 Not Found</status></response>"
                      "<response><href>/alice/contacts/</href>"
                      "<status>HTTP/1.1 507 Insufficient Storage</status></response>"
                      "</multistatus>")
        << QStringList{"https://dav.example.com/alice/contacts/a b.vcf||\"1\"|||||||",
                       QStringLiteral(
                           "https://dav.example.com/alice/contacts/gone\u00e9.vcf|404|||||||"
                           "|"),
                       "https://dav.example.com/alice/contacts/|507||||||||"}
        << QStringLiteral("http://x/ns/sync/9");
    // Folding and spaces survive, CDATA and entities are text; line ends are LF, as XML
    // makes every CR LF, unless the server wrote the CR as a character reference.
    QTest::newRow("multiget")
        << QByteArray(
               "<d:multistatus xmlns:d=\"DAV:\" xmlns:card=\"urn:ietf:params:xml:ns:carddav\">"
               "<d:response><d:href>/alice/contacts/1.vcf</d:href><d:propstat><d:prop>"
               "<d:getetag>W/\"5\"</d:getetag><card:address-data><![CDATA[BEGIN:VCARD\r\n"
               "FN:A & B\r\n NOTE:folded\r\nEND:VCARD\r\n]]></card:address-data>"
               "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
               "<d:response><d:href>/alice/contacts/2.vcf</d:href><d:propstat><d:prop>"
               "<card:address-data>FN:C &amp; D&#13;\n</card:address-data>"
               "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
               "</d:multistatus>")
        << QStringList{"https://dav.example.com/alice/contacts/1.vcf||W/\"5\"|||||||"
                       "BEGIN:VCARD\nFN:A & B\n NOTE:folded\nEND:VCARD\n",
                       "https://dav.example.com/alice/contacts/2.vcf|||||||||FN:C & D\r\n"}
        << QString();
    // One status for several hrefs (RFC 4918 allows it).
    QTest::newRow("several hrefs")
        << QByteArray("<multistatus xmlns=\"DAV:\"><response><href>x.vcf</href><href>y.vcf</href>"
                      "<status>HTTP/1.1 404 Not Found</status></response></multistatus>")
        << QStringList{"https://dav.example.com/alice/contacts/x.vcf|404||||||||",
                       "https://dav.example.com/alice/contacts/y.vcf|404||||||||"}
        << QString();
    // Several hrefs carry no properties: a card text beside them is not handed on
    // once for each.
    QTest::newRow("several hrefs, properties ignored")
        << QByteArray("<multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">"
                      "<response><href>x.vcf</href><href>y.vcf</href><propstat><prop>"
                      "<getetag>\"9\"</getetag><C:address-data>BEGIN:VCARD</C:address-data>"
                      "</prop><status>HTTP/1.1 200 OK</status></propstat>"
                      "<status>HTTP/1.1 200 OK</status></response></multistatus>")
        << QStringList{"https://dav.example.com/alice/contacts/x.vcf|200||||||||",
                       "https://dav.example.com/alice/contacts/y.vcf|200||||||||"}
        << QString();
    QTest::newRow("as deep as allowed")
        << WithProps(Nested(kMaxXmlDepth - 4, "text") + "<getetag>\"2\"</getetag>")
        << QStringList{"https://dav.example.com/alice/contacts/card.vcf||\"2\"|||||||"}
        << QString();
    // Nothing is fetched for an entity from outside.
    QTest::newRow("external entity")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY e SYSTEM "
                      "\"file:///etc/hostname\">]>") +
               WithProps("<getetag>\"1\"&e;</getetag>")
        << QStringList{"https://dav.example.com/alice/contacts/card.vcf||\"1\"|||||||"}
        << QString();
    QTest::newRow("empty") << QByteArray("<multistatus xmlns=\"DAV:\"/>") << QStringList()
                           << QString();
}

void TestDavXml::multistatus() {
    QFETCH(QByteArray, body);
    QFETCH(QStringList, responses);
    QFETCH(QString, syncToken);
    QString error;
    const std::optional<CMultistatus> parsed = ParseMultistatus(body, kRequest, error);
    QVERIFY2(parsed, qPrintable(error));
    QStringList described;
    for (const CDavResponse& response : parsed->responses)
        described << Describe(response);
    QCOMPARE(described, responses);
    QCOMPARE(parsed->syncToken, syncToken);
}

void TestDavXml::notMultistatus_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("empty");
    QTest::newRow("html") << QByteArray("<html><body>Welcome</body></html>")
                          << QStringLiteral("<html>, not a multistatus");
    QTest::newRow("wrong namespace")
        << QByteArray("<multistatus xmlns=\"urn:other\"/>") << QStringLiteral("not a multistatus");
    QTest::newRow("cut off") << QByteArray("<multistatus xmlns=\"DAV:\"><response><href>/a")
                             << QStringLiteral("line 1");
    QTest::newRow("mismatched") << QByteArray("<multistatus xmlns=\"DAV:\"><response></href>")
                                << QStringLiteral("line 1");
}

void TestDavXml::notMultistatus() {
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!ParseMultistatus(body, kRequest, error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

// Replies a broken or hostile server may send: each is refused with its reason, and
// none may end the program or use memory beyond a small multiple of its size.
void TestDavXml::hostileReplies_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("says");
    const QString tooDeep = QStringLiteral("nested more than %1 deep").arg(kMaxXmlDepth);
    // 700 KB: a reader that recursed once per element overflowed its stack.
    QTest::newRow("100,000 deep in getetag")
        << WithProps("<getetag>" + Nested(100000) + "</getetag>") << tooDeep;
    QTest::newRow("100,000 deep in address-data")
        << WithProps("<C:address-data xmlns:C=\"urn:ietf:params:xml:ns:carddav\">" +
                     Nested(100000) + "</C:address-data>")
        << tooDeep;
    QTest::newRow("deep in a property no one reads") << WithProps(Nested(100000)) << tooDeep;
    QTest::newRow("deep in an href") << QByteArray("<multistatus xmlns=\"DAV:\"><response><href>" +
                                                   Nested(200) + "</href></response></multistatus>")
                                     << tooDeep;
    QTest::newRow("one level too deep") << WithProps(Nested(kMaxXmlDepth - 3, "text")) << tooDeep;
    QTest::newRow("deep and never closed")
        << QByteArray("<multistatus xmlns=\"DAV:\">") + QByteArray("<a>").repeated(100000)
        << tooDeep;
    // Entities that double at every step: a reader that expanded them all would need
    // gigabytes.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY l0 \"lol\">";
    for (int n = 1; n <= 30; ++n)
        laughs += QStringLiteral("<!ENTITY l%1 \"&l%2;&l%2;\">").arg(n).arg(n - 1).toUtf8();
    laughs += "]><multistatus xmlns=\"DAV:\"><response><href>a.vcf</href><propstat><prop>"
              "<getetag>&l30;</getetag></prop><status>HTTP/1.1 200 OK</status></propstat>"
              "</response></multistatus>";
    QTest::newRow("entity expansion") << laughs << QStringLiteral("line ");
    QTest::newRow("NUL by reference")
        << WithProps("<getetag>\"a&#0;\"</getetag>") << QStringLiteral("line 1");
}

void TestDavXml::hostileReplies() {
    QFETCH(QByteArray, body);
    QFETCH(QString, says);
    QString error;
    QString token;
    int taken = 0;
    qsizetype held = 0;
    const auto take = [&](CDavResponse&& response) {
        ++taken;
        held += response.etag.size() + response.addressData.size();
    };
    QVERIFY(!ReadMultistatus(body, kRequest, take, token, error));
    QVERIFY2(error.contains(says), qPrintable(error));
    QVERIFY2(held <= body.size(), qPrintable(QString::number(held)));
    // The same bytes as an error body: not a precondition, and no crash.
    QVERIFY(!NamesPrecondition(body, kDavNs, "valid-sync-token"));
}

// Any bytes at all: every cut of the replies the client reads and thousands of
// damaged copies read without fault; a cut reply is never taken for a whole one,
// and what is read names only absolute addresses.
void TestDavXml::anyBytesReadSafely() {
    for (const std::string& reply : kReplies) {
        const QByteArray whole = QByteArray::fromStdString(reply);
        for (qsizetype n = 0; n < whole.size(); ++n) {
            QString error;
            QVERIFY2(!ParseMultistatus(whole.left(n), kRequest, error),
                     qPrintable(QStringLiteral("cut at %1 read as whole").arg(n)));
            QVERIFY(!error.isEmpty());
        }
        QString error;
        QVERIFY2(ParseMultistatus(whole, kRequest, error), qPrintable(error));
    }
    static constexpr std::string_view kInteresting("<>/&;:\"'=![]#%\x00\x01\x80\xc3\xff", 20);
    const std::vector<std::string> mutated =
        orvtest::MutatedCopies(kReplies, 3000, kInteresting, 28);
    for (std::size_t round = 0; round < mutated.size(); ++round) {
        const QByteArray body = QByteArray::fromStdString(mutated[round]);
        QString error;
        QString token;
        bool relative = false;
        const auto take = [&](CDavResponse&& response) {
            relative = relative || response.href.isRelative();
        };
        const bool read = ReadMultistatus(body, kRequest, take, token, error);
        QVERIFY2(read || !error.isEmpty(), qPrintable(QString::number(round)));
        QVERIFY2(!relative, qPrintable(QString::number(round)));
        NamesPrecondition(body, kDavNs, "valid-sync-token");
    }
}

void TestDavXml::precondition_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("named");
    QTest::newRow("radicale") << QByteArray("<?xml version='1.0' encoding='utf-8'?>\n"
                                            "<error xmlns=\"DAV:\"><valid-sync-token /></error>")
                              << true;
    QTest::newRow("prefixed")
        << QByteArray("<D:error xmlns:D=\"DAV:\"><D:other/><D:valid-sync-token/></D:error>")
        << true;
    QTest::newRow("another precondition")
        << QByteArray("<D:error xmlns:D=\"DAV:\"><D:number-of-matches-within-limits/></D:error>")
        << false;
    QTest::newRow("foreign namespace")
        << QByteArray("<D:error xmlns:D=\"DAV:\" xmlns:o=\"urn:o\"><o:valid-sync-token/></D:error>")
        << false;
    QTest::newRow("not an error") << QByteArray("Forbidden") << false;
    QTest::newRow("named too deep")
        << QByteArray("<D:error xmlns:D=\"DAV:\">" + Nested(100000, "<D:valid-sync-token/>") +
                      "</D:error>")
        << false;
}

void TestDavXml::precondition() {
    QFETCH(QByteArray, body);
    QFETCH(bool, named);
    QCOMPARE(NamesPrecondition(body, kDavNs, "valid-sync-token"), named);
}

void TestDavXml::statusLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("status");
    QTest::newRow("1.1") << QStringLiteral("HTTP/1.1 404 Not Found") << 404;
    QTest::newRow("spaces") << QStringLiteral("  HTTP/1.1   200 OK\n") << 200;
    QTest::newRow("2") << QStringLiteral("HTTP/2 507") << 507;
    QTest::newRow("no number") << QStringLiteral("HTTP/1.1 OK") << 0;
    QTest::newRow("garbage") << QStringLiteral("404") << 0;
}

void TestDavXml::statusLine() {
    QFETCH(QString, line);
    QFETCH(int, status);
    QCOMPARE(StatusOfLine(line), status);
}

void TestDavXml::addressRule_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("refusal"); // empty: allowed
    const QString plain = QStringLiteral("unencrypted");
    QTest::newRow("https") << QStringLiteral("https://dav.example.com/") << QString();
    QTest::newRow("HTTPS upper case") << QStringLiteral("HTTPS://dav.example.com/") << QString();
    QTest::newRow("http localhost") << QStringLiteral("http://localhost:5232/") << QString();
    QTest::newRow("http LOCALHOST") << QStringLiteral("http://LOCALHOST/") << QString();
    QTest::newRow("http 127.0.0.1") << QStringLiteral("http://127.0.0.1:5232/x") << QString();
    QTest::newRow("http 127.1.2.3") << QStringLiteral("http://127.1.2.3/") << QString();
    QTest::newRow("http ::1") << QStringLiteral("http://[::1]:5232/") << QString();
    QTest::newRow("http long ::1") << QStringLiteral("http://[0:0:0:0:0:0:0:1]/") << QString();
    QTest::newRow("http remote") << QStringLiteral("http://dav.example.com/") << plain;
    QTest::newRow("http private") << QStringLiteral("http://192.168.1.5/") << plain;
    QTest::newRow("http any address") << QStringLiteral("http://0.0.0.0:5232/") << plain;
    QTest::newRow("http localhost lookalike")
        << QStringLiteral("http://localhost.example.com/") << plain;
    QTest::newRow("http 127 lookalike") << QStringLiteral("http://127.0.0.1.example.com/") << plain;
    QTest::newRow("ftp") << QStringLiteral("ftp://localhost/") << QStringLiteral("not an https");
    QTest::newRow("password inside") << QStringLiteral("https://alice:secret@dav.example.com/")
                                     << QStringLiteral("must not hold");
    QTest::newRow("no host") << QStringLiteral("https:///alice/") << QStringLiteral("not a server");
    QTest::newRow("relative") << QStringLiteral("/alice/") << QStringLiteral("not a server");
}

void TestDavXml::addressRule() {
    QFETCH(QString, url);
    QFETCH(QString, refusal);
    const std::optional<QString> refused = RefusedReason(QUrl(url));
    if (refusal.isEmpty()) {
        QVERIFY2(!refused, qPrintable(refused.value_or(QString())));
        return;
    }
    QVERIFY(refused);
    QVERIFY2(refused->contains(refusal), qPrintable(*refused));
    QVERIFY2(!refused->contains(QLatin1String("secret")), qPrintable(*refused));
}

void TestDavXml::hrefs_data() {
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("resolved");
    QTest::addColumn<QString>("same"); // an address naming the same resource
    QTest::addColumn<QString>("text"); // what a request body carries for it
    QTest::newRow("absolute path")
        << QStringLiteral("/alice/contacts/a.vcf")
        << QStringLiteral("https://dav.example.com/alice/contacts/a.vcf")
        << QStringLiteral("https://DAV.example.com:443/alice/contacts/a.vcf")
        << QStringLiteral("/alice/contacts/a.vcf");
    QTest::newRow("relative") << QStringLiteral("a.vcf")
                              << QStringLiteral("https://dav.example.com/alice/contacts/a.vcf")
                              << QStringLiteral("https://dav.example.com/alice/./contacts/a.vcf")
                              << QStringLiteral("/alice/contacts/a.vcf");
    QTest::newRow("percent-encoded")
        << QStringLiteral("%C3%A9t%C3%A9%20x.vcf")
        << QStringLiteral("https://dav.example.com/alice/contacts/\u00e9t\u00e9 x.vcf")
        << QStringLiteral("https://dav.example.com/alice/contacts/%c3%a9t%c3%a9 x.vcf")
        << QStringLiteral("/alice/contacts/%C3%A9t%C3%A9%20x.vcf");
    QTest::newRow("collection slash")
        << QStringLiteral("../other/") << QStringLiteral("https://dav.example.com/alice/other/")
        << QStringLiteral("https://dav.example.com/alice/other") << QStringLiteral("/alice/other/");
    QTest::newRow("another server") << QStringLiteral("https://cards.example.org/u/a.vcf")
                                    << QStringLiteral("https://cards.example.org/u/a.vcf")
                                    << QStringLiteral("https://cards.example.org/u/a.vcf")
                                    << QStringLiteral("https://cards.example.org/u/a.vcf");
}

void TestDavXml::hrefs() {
    QFETCH(QString, href);
    QFETCH(QString, resolved);
    QFETCH(QString, same);
    QFETCH(QString, text);
    const QUrl url = ResolveHref(kRequest, href);
    QCOMPARE(url.toString(), resolved);
    QVERIFY(SameResource(url, QUrl(same)));
    QVERIFY(!SameResource(url, QUrl(resolved + QStringLiteral("x"))));
    QCOMPARE(HrefText(kRequest, url), text);
    QVERIFY(!ResolveHref(kRequest, QStringLiteral("  ")).isValid());
}

void TestDavXml::inCollection_data() {
    QTest::addColumn<QString>("href"); // as a reply about the collection gives it
    QTest::addColumn<bool>("inside");
    QTest::newRow("relative") << QStringLiteral("a.vcf") << true;
    QTest::newRow("absolute path") << QStringLiteral("/alice/contacts/a.vcf") << true;
    QTest::newRow("whole address, host in capitals, port spelled out")
        << QStringLiteral("https://DAV.example.com:443/alice/contacts/a.vcf") << true;
    QTest::newRow("encoded name") << QStringLiteral("%C3%A9t%C3%A9%20a.vcf") << true;
    QTest::newRow("dot steps that stay inside") << QStringLiteral("x/../a.vcf") << true;
    QTest::newRow("below a sub-collection") << QStringLiteral("sub/a.vcf") << true;
    QTest::newRow("up and out") << QStringLiteral("../../other/card.vcf") << false;
    QTest::newRow("up and back in by name") << QStringLiteral("../contacts-old/a.vcf") << false;
    QTest::newRow("encoded dots") << QStringLiteral("%2E%2E/%2e%2e/other/card.vcf") << false;
    QTest::newRow("encoded slash") << QStringLiteral("a%2F..%2F..%2Fother.vcf") << false;
    QTest::newRow("encoded backslash") << QStringLiteral("..%5C..%5Cother.vcf") << false;
    QTest::newRow("another host") << QStringLiteral("http://127.0.0.2:8802/x/evil.vcf") << false;
    QTest::newRow("another host, same path")
        << QStringLiteral("https://evil.example.com/alice/contacts/a.vcf") << false;
    QTest::newRow("another port") << QStringLiteral(
                                         "https://dav.example.com:8443/alice/contacts/a.vcf")
                                  << false;
    QTest::newRow("another scheme")
        << QStringLiteral("http://dav.example.com/alice/contacts/a.vcf") << false;
    QTest::newRow("a user inside")
        << QStringLiteral("https://eve@dav.example.com/alice/contacts/a.vcf") << false;
    QTest::newRow("the collection itself") << QStringLiteral("/alice/contacts/") << false;
    QTest::newRow("the collection without slash") << QStringLiteral("/alice/contacts") << false;
    QTest::newRow("a name that starts alike") << QStringLiteral("/alice/contactsX/a.vcf") << false;
    QTest::newRow("path in other case") << QStringLiteral("/alice/Contacts/a.vcf") << false;
}

void TestDavXml::inCollection() {
    QFETCH(QString, href);
    QFETCH(bool, inside);
    const QUrl url = ResolveHref(kRequest, href);
    QVERIFY(url.isValid());
    QCOMPARE(InCollection(kRequest, url), inside);
    // The collection's address without its slash is the same collection.
    QCOMPARE(InCollection(QUrl(QStringLiteral("https://dav.example.com/alice/contacts")), url),
             inside);
}

void TestDavXml::headerValues_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("fits");
    QTest::newRow("strong tag") << QStringLiteral("\"0a2d\"") << true;
    QTest::newRow("weak tag, spaces, accents") << QStringLiteral("W/\"a b \u00e9\"") << true;
    QTest::newRow("CR LF and a header") << QStringLiteral("\"1\"\r\nX-Injected: 1") << false;
    QTest::newRow("LF") << QStringLiteral("\"1\"\nX: 1") << false;
    QTest::newRow("CR") << QStringLiteral("\"1\"\r") << false;
    QTest::newRow("NUL") << QString(QStringLiteral("\"1\"") + QChar(0)) << false;
}

void TestDavXml::headerValues() {
    QFETCH(QString, value);
    QFETCH(bool, fits);
    QCOMPARE(FitsHeader(value), fits);
}

void TestDavXml::cardUrl_data() {
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("url");
    const QString hashed = QStringLiteral("https://dav.example.com/alice/contacts/") +
                           QString::fromLatin1(QCryptographicHash::hash("a/../b \xc3\xa9?#",
                                                                        QCryptographicHash::Sha256)
                                                   .toHex()
                                                   .left(40)) +
                           QStringLiteral(".vcf");
    QTest::newRow("plain") << QStringLiteral("https://dav.example.com/alice/contacts")
                           << QStringLiteral("abc-1.x_Y")
                           << QStringLiteral(
                                  "https://dav.example.com/alice/contacts/abc-1.x_Y.vcf");
    QTest::newRow("urn:uuid") << QStringLiteral("https://dav.example.com/alice/contacts/")
                              << QStringLiteral("urn:uuid:5f0c8b2e-6d1a-4c57-9a0e-3b7d2f4e8c61")
                              << QStringLiteral("https://dav.example.com/alice/contacts/"
                                                "5f0c8b2e-6d1a-4c57-9a0e-3b7d2f4e8c61.vcf");
    // A UID may hold anything: nothing of it may leave the collection or reach the
    // server as a character some server takes amiss.
    QTest::newRow("odd") << QStringLiteral("https://dav.example.com/alice/contacts/")
                         << QStringLiteral("a/../b \u00e9?#") << hashed;
    QTest::newRow("dot first")
        << QStringLiteral("https://dav.example.com/a%20b/") << QStringLiteral("..")
        << QStringLiteral("https://dav.example.com/a%20b/") +
               QString::fromLatin1(
                   QCryptographicHash::hash("..", QCryptographicHash::Sha256).toHex().left(40)) +
               QStringLiteral(".vcf");
}

void TestDavXml::cardUrl() {
    QFETCH(QString, collection);
    QFETCH(QString, uid);
    QFETCH(QString, url);
    const QUrl card = CardUrlFor(QUrl(collection), uid);
    QCOMPARE(card.toString(QUrl::FullyEncoded), url);
    QVERIFY(card.query().isEmpty());
    QVERIFY(card.fragment().isEmpty());
}

void TestDavXml::requestBodies() {
    // The multiget names each card by its path, percent-encoded, in DAV:href.
    const QByteArray multiget = MultigetBody(
        kRequest, {QUrl(QStringLiteral("https://dav.example.com/alice/contacts/\u00e9 1.vcf")),
                   QUrl(QStringLiteral("https://dav.example.com/alice/contacts/2.vcf"))});
    QXmlStreamReader xml(multiget);
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.namespaceUri(), QLatin1String(kCardDavNs));
    QCOMPARE(xml.name(), QLatin1String("addressbook-multiget"));
    QStringList hrefs;
    QStringList props;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.namespaceUri() == QLatin1String(kDavNs) && xml.name() == QLatin1String("href"))
            hrefs << xml.readElementText();
        else if (xml.name() != QLatin1String("prop"))
            props << xml.namespaceUri().toString() + QLatin1Char(' ') + xml.name().toString();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(hrefs, (QStringList{"/alice/contacts/%C3%A9%201.vcf", "/alice/contacts/2.vcf"}));
    QCOMPARE(props, (QStringList{"DAV: getetag", "urn:ietf:params:xml:ns:carddav address-data"}));

    // The first sync sends an empty token.
    QXmlStreamReader sync(SyncCollectionBody(QString()));
    QVERIFY(sync.readNextStartElement());
    QCOMPARE(sync.name(), QLatin1String("sync-collection"));
    QVERIFY(sync.readNextStartElement());
    QCOMPARE(sync.name(), QLatin1String("sync-token"));
    QCOMPARE(sync.readElementText(), QString());
    QVERIFY(sync.readNextStartElement());
    QCOMPARE(sync.name(), QLatin1String("sync-level"));
    QCOMPARE(sync.readElementText(), QStringLiteral("1"));
}

void TestDavXml::errorMessages_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("says");
    QTest::newRow("network") << int(ErrorKind::Network) << 0 << QStringLiteral("Connection refused")
                             << QStringLiteral("cannot be reached (Connection refused)");
    QTest::newRow("timeout") << int(ErrorKind::Timeout) << 0 << QStringLiteral("30")
                             << QStringLiteral("did not answer within 30 seconds");
    QTest::newRow("401") << int(ErrorKind::Unauthorized) << 401 << QString()
                         << QStringLiteral("user name or password");
    QTest::newRow("412") << int(ErrorKind::PreconditionFailed) << 412 << QString()
                         << QStringLiteral("changed on the server meanwhile");
    QTest::newRow("507") << int(ErrorKind::InsufficientStorage) << 507 << QString()
                         << QStringLiteral("no room left");
    QTest::newRow("500") << int(ErrorKind::ServerError) << 500
                         << QStringLiteral("Internal Server Error")
                         << QStringLiteral("HTTP 500 Internal Server Error");
    // A reason quoted from elsewhere that happens to hold the password.
    QTest::newRow("secret in detail")
        << int(ErrorKind::BadResponse) << 207 << QStringLiteral("unexpected 'hunter2-pw'")
        << QStringLiteral("could not be read (unexpected '********')");
}

void TestDavXml::errorMessages() {
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(QString, detail);
    QFETCH(QString, says);
    const CDavError error =
        MakeError(ErrorKind(kind), status, QStringLiteral("dav.example.com"),
                  QStringLiteral("save a card"), detail, QStringLiteral("hunter2-pw"));
    QCOMPARE(int(error.kind), kind);
    QCOMPARE(error.status, status);
    QVERIFY(error.Failed());
    QVERIFY2(error.message.startsWith(QLatin1String("Could not save a card on dav.example.com: ")),
             qPrintable(error.message));
    QVERIFY2(error.message.contains(says), qPrintable(error.message));
    QVERIFY(!error.message.contains(QLatin1String("hunter2")));
}

QTEST_GUILESS_MAIN(TestDavXml)
#include "tst_davxml.moc"
