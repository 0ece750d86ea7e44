/*
 * Reads WebDAV multistatus replies and writes the request bodies the client sends. Parsing goes
 * through CXmlIn, a depth-limited reader stepped one element at a time with NextChild, Skip and
 * Text. ReadMultistatus walks the response elements, and ReadResponse gathers each one's hrefs and
 * status. ReadPropstat keeps properties only from a 2xx propstat, and Merge folds them in. Each
 * finished response is handed to the caller's take callback, which ParseMultistatus uses to
 * collect them into a vector. The body writers share CBody, which declares the three namespace
 * prefixes once on the root element.
 */
#include "DavXml.h"

#include "DavUrl.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace carddav {

namespace {

// Matching is on namespace URI and local name, so any prefix a server picks for a namespace
// matches.
bool Is(const QXmlStreamReader& xml, const char* ns, const char* name) {
    return xml.namespaceUri() == QLatin1String(ns) && xml.name() == QLatin1String(name);
}

bool Dav(const QXmlStreamReader& xml, const char* name) {
    return Is(xml, kDavNs, name);
}

// QXmlStreamReader's own readElementText recurses once per child element: a reply
// of deeply nested elements would end the program. Every step here loops, and no
// element may lie deeper than kMaxXmlDepth.
class CXmlIn {
public:
    explicit CXmlIn(const QByteArray& body) : xml(body) {}

    // The next child of the current element; false at its end, at the end of the
    // reply or on an error.
    bool NextChild() {
        // Text, comments and other tokens between children are passed over. On true the reader
        // stands on that child's start tag, and the caller must consume it with Skip, Text or a
        // NextChild loop of its own.
        for (;;) {
            switch (Next()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
            case QXmlStreamReader::EndDocument:
            // Invalid also comes from Next once the depth limit is exceeded.
            case QXmlStreamReader::Invalid:
                return false;
            default:
                break;
            }
        }
    }
    void Skip() { Rest(nullptr); }
    // The text of the current element, that of its children included.
    QString RawText() {
        QString text;
        Rest(&text);
        return text;
    }
    // Trimmed for values such as ETags, hrefs and tokens; address-data uses RawText to keep the
    // card's whitespace.
    QString Text() { return RawText().trimmed(); }

    QXmlStreamReader xml;

private:
    QXmlStreamReader::TokenType Next() {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // depth_ counts the elements open in the whole document. It is checked at the start tag,
        // so the error is raised before the element's content is read. After raiseError the reader
        // keeps returning Invalid, which ends every loop.
        if (token == QXmlStreamReader::StartElement && ++depth_ > kMaxXmlDepth) {
            xml.raiseError(
                QStringLiteral("elements are nested more than %1 deep").arg(kMaxXmlDepth));
            return QXmlStreamReader::Invalid;
        }
        if (token == QXmlStreamReader::EndElement)
            --depth_;
        return token;
    }
    // Reads to the end of the current element, its text into text when given.
    void Rest(QString* text) {
        // level starts at 1 for the element already open. Read from inside <a>, the text
        // x<b>y</b></a> takes level 1, 2, 1, 0 and collects "xy".
        for (int level = 1; level > 0;) {
            switch (Next()) {
            case QXmlStreamReader::StartElement:
                ++level;
                break;
            case QXmlStreamReader::EndElement:
                --level;
                break;
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                if (text)
                    text->append(xml.text());
                break;
            // A malformed or cut-off reply stops the loop early; callers find out through
            // xml.hasError().
            case QXmlStreamReader::EndDocument:
            case QXmlStreamReader::Invalid:
                return;
            default:
                break;
            }
        }
    }

    int depth_ = 0;
};

// The <href> children of the element the reader is in.
std::vector<QUrl> ReadHrefs(CXmlIn& in, const QUrl& requestUrl) {
    // Empty or unparsable hrefs are dropped instead of failing the whole reply.
    std::vector<QUrl> hrefs;
    while (in.NextChild()) {
        if (Dav(in.xml, "href")) {
            const QUrl url = ResolveHref(requestUrl, in.Text());
            if (url.isValid())
                hrefs.push_back(url);
        } else {
            in.Skip();
        }
    }
    return hrefs;
}

void ReadResourceType(CXmlIn& in, CDavResponse& into) {
    while (in.NextChild()) {
        // Each child is skipped after the check, <collection/> and <addressbook/> included: even
        // an empty element has an end token still to read.
        if (Dav(in.xml, "collection"))
            into.collection = true;
        else if (Is(in.xml, kCardDavNs, "addressbook"))
            into.addressBook = true;
        in.Skip();
    }
}

void ReadProp(CXmlIn& in, const QUrl& requestUrl, CDavResponse& into) {
    const QXmlStreamReader& xml = in.xml;
    while (in.NextChild()) {
        if (Dav(xml, "getetag")) {
            into.etag = in.Text();
        } else if (Dav(xml, "displayname")) {
            into.displayName = in.Text();
        } else if (Dav(xml, "sync-token")) {
            into.syncToken = in.Text();
        } else if (Dav(xml, "resourcetype")) {
            // ReadResourceType and ReadHrefs loop with NextChild to the element's end, leaving the
            // reader where Text or Skip would.
            ReadResourceType(in, into);
        } else if (Dav(xml, "current-user-principal")) {
            into.currentUserPrincipal = ReadHrefs(in, requestUrl);
        } else if (Is(xml, kCardDavNs, "addressbook-home-set")) {
            into.addressBookHomeSet = ReadHrefs(in, requestUrl);
        } else if (Is(xml, kCalendarServerNs, "getctag")) {
            into.ctag = in.Text();
        } else if (Is(xml, kCardDavNs, "address-data")) {
            // The card's own line ends and spaces matter: no trimming.
            into.addressData = in.RawText().toUtf8();
            // This marks an address-data element that was present but empty, as opposed to one
            // that was absent.
            into.hasAddressData = true;
        } else {
            in.Skip();
        }
    }
}

// Moves what a 2xx propstat found; the rest of a response stays as it was.
void Merge(CDavResponse&& found, CDavResponse& into) {
    // Empty values never overwrite. With several 2xx propstats, a later one cannot erase what an
    // earlier one set, though a non-empty later value replaces it.
    if (!found.etag.isEmpty())
        into.etag = std::move(found.etag);
    if (!found.displayName.isEmpty())
        into.displayName = std::move(found.displayName);
    if (!found.syncToken.isEmpty())
        into.syncToken = std::move(found.syncToken);
    if (!found.ctag.isEmpty())
        into.ctag = std::move(found.ctag);
    if (found.hasAddressData) {
        into.addressData = std::move(found.addressData);
        into.hasAddressData = true;
    }
    // The resource type flags only ever turn on.
    into.collection = into.collection || found.collection;
    into.addressBook = into.addressBook || found.addressBook;
    if (!found.currentUserPrincipal.empty())
        into.currentUserPrincipal = std::move(found.currentUserPrincipal);
    if (!found.addressBookHomeSet.empty())
        into.addressBookHomeSet = std::move(found.addressBookHomeSet);
}

void ReadPropstat(CXmlIn& in, const QUrl& requestUrl, CDavResponse& into) {
    CDavResponse found;
    // status stays 0 when the propstat has no readable status line, so its properties are dropped
    // like a 404's.
    int status = 0;
    while (in.NextChild()) {
        if (Dav(in.xml, "prop"))
            ReadProp(in, requestUrl, found);
        else if (Dav(in.xml, "status"))
            status = StatusOfLine(in.Text());
        else
            in.Skip();
    }
    if (status >= 200 && status < 300)
        Merge(std::move(found), into);
}

// One <response>, handed on once per href it names. Several hrefs share one status
// and no properties (RFC 4918): each is handed on with the status alone, so that a
// response naming many hrefs is never copied whole for each.
void ReadResponse(CXmlIn& in, const QUrl& requestUrl,
                  const std::function<void(CDavResponse&&)>& take) {
    CDavResponse response;
    // Hrefs are gathered first because the status and propstats may come before or after them.
    std::vector<QUrl> hrefs;
    while (in.NextChild()) {
        if (Dav(in.xml, "href")) {
            const QUrl href = ResolveHref(requestUrl, in.Text());
            if (href.isValid())
                hrefs.push_back(href);
        } else if (Dav(in.xml, "status")) {
            response.status = StatusOfLine(in.Text());
        } else if (Dav(in.xml, "propstat")) {
            ReadPropstat(in, requestUrl, response);
        } else {
            in.Skip();
        }
    }
    // A response cut short by a reader error is not handed on; ReadMultistatus then reports the
    // error.
    if (in.xml.hasError())
        return;
    // With one href, the whole response, properties included, is moved out. With several, each
    // gets only its href and the shared status; with none, nothing is handed on.
    if (hrefs.size() == 1) {
        response.href = hrefs.front();
        take(std::move(response));
        return;
    }
    for (const QUrl& href : hrefs) {
        CDavResponse one;
        one.href = href;
        one.status = response.status;
        take(std::move(one));
    }
}

QString Where(const QXmlStreamReader& xml) {
    return QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
}

// Each requested property is an empty element in its own namespace: {kDavNs, "getetag"} becomes
// <d:getetag/>.
void WriteProps(QXmlStreamWriter& xml, const std::vector<CPropName>& props) {
    xml.writeStartElement(QLatin1String(kDavNs), QStringLiteral("prop"));
    for (const CPropName& prop : props)
        xml.writeEmptyElement(QLatin1String(prop.ns), QLatin1String(prop.name));
    xml.writeEndElement();
}

// A writer with the prefixes every body uses.
struct CBody {
    QByteArray bytes;
    // xml writes into bytes, so bytes must be declared first: members are constructed in
    // declaration order.
    QXmlStreamWriter xml{&bytes};

    CBody() {
        xml.writeStartDocument();
        // Declared before any element, the prefixes apply to the next element written, the root,
        // and every element below it reuses them.
        xml.writeNamespace(QLatin1String(kDavNs), QStringLiteral("d"));
        xml.writeNamespace(QLatin1String(kCardDavNs), QStringLiteral("card"));
        xml.writeNamespace(QLatin1String(kCalendarServerNs), QStringLiteral("cs"));
    }
    QByteArray Finish() {
        xml.writeEndDocument();
        return bytes;
    }
};

} // namespace

bool ReadMultistatus(const QByteArray& body, const QUrl& requestUrl,
                     const std::function<void(CDavResponse&&)>& take, QString& syncToken,
                     QString& error) {
    // A body of nothing but whitespace gets its own message instead of a parser error.
    if (body.trimmed().isEmpty()) {
        error = QStringLiteral("the reply is empty");
        return false;
    }
    CXmlIn in(body);
    // The first element must be the root. An unparsable document fails here with the reader's line
    // and message.
    if (!in.NextChild()) {
        error = Where(in.xml);
        return false;
    }
    if (!Dav(in.xml, "multistatus")) {
        error = QStringLiteral("the reply is <%1>, not a multistatus").arg(in.xml.name());
        return false;
    }
    // Responses go to take as each one ends, so the caller handles them without collecting them
    // first. The top-level sync-token may come before or after the responses.
    while (in.NextChild()) {
        if (Dav(in.xml, "response"))
            ReadResponse(in, requestUrl, take);
        else if (Dav(in.xml, "sync-token"))
            syncToken = in.Text();
        else
            in.Skip();
    }
    // The call ends false on any error, even though take has already received the responses read
    // before it; a caller must be ready to discard those.
    if (in.xml.hasError()) {
        error = Where(in.xml);
        return false;
    }
    return true;
}

std::optional<CMultistatus> ParseMultistatus(const QByteArray& body, const QUrl& requestUrl,
                                             QString& error) {
    CMultistatus result;
    const auto take = [&](CDavResponse&& response) {
        result.responses.push_back(std::move(response));
    };
    if (!ReadMultistatus(body, requestUrl, take, result.syncToken, error))
        return std::nullopt;
    return result;
}

// True when the body's root is DAV: error and one of its direct children has namespace ns and
// local name name, e.g. kDavNs and "valid-sync-token". Any other root, an unreadable body or a
// match nested deeper gives false.
bool NamesPrecondition(const QByteArray& body, const char* ns, const char* name) {
    CXmlIn in(body);
    if (!in.NextChild() || !Dav(in.xml, "error"))
        return false;
    while (in.NextChild()) {
        if (Is(in.xml, ns, name))
            return true;
        in.Skip();
    }
    return false;
}

int StatusOfLine(const QString& line) {
    // The three digits after the HTTP version: "HTTP/1.1 404 Not Found" gives 404 and "HTTP/2 200"
    // gives 200. Anything else gives 0, which ReadPropstat treats as not 2xx.
    static const QRegularExpression kStatus(QStringLiteral("^HTTP/\\d+(?:\\.\\d+)?\\s+(\\d{3})"));
    const QRegularExpressionMatch match = kStatus.match(line.trimmed());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QByteArray PropfindBody(const std::vector<CPropName>& props) {
    CBody body;
    body.xml.writeStartElement(QLatin1String(kDavNs), QStringLiteral("propfind"));
    WriteProps(body.xml, props);
    body.xml.writeEndElement();
    return body.Finish();
}

// Under RFC 6578, an empty token asks for the collection's full membership. sync-level 1 limits
// the changes to direct members, and only their ETags are requested.
QByteArray SyncCollectionBody(const QString& syncToken) {
    CBody body;
    body.xml.writeStartElement(QLatin1String(kDavNs), QStringLiteral("sync-collection"));
    body.xml.writeTextElement(QLatin1String(kDavNs), QStringLiteral("sync-token"), syncToken);
    body.xml.writeTextElement(QLatin1String(kDavNs), QStringLiteral("sync-level"),
                              QStringLiteral("1"));
    WriteProps(body.xml, {{kDavNs, "getetag"}});
    body.xml.writeEndElement();
    return body.Finish();
}

// HrefText writes each href as a bare path when it is on the collection's scheme, host and port,
// and as a full URL otherwise.
QByteArray MultigetBody(const QUrl& collection, const std::vector<QUrl>& hrefs) {
    CBody body;
    body.xml.writeStartElement(QLatin1String(kCardDavNs), QStringLiteral("addressbook-multiget"));
    WriteProps(body.xml, {{kDavNs, "getetag"}, {kCardDavNs, "address-data"}});
    for (const QUrl& href : hrefs)
        body.xml.writeTextElement(QLatin1String(kDavNs), QStringLiteral("href"),
                                  HrefText(collection, href));
    body.xml.writeEndElement();
    return body.Finish();
}

// An extended MKCOL body, nested mkcol, set, prop, that marks the new resource as both a
// collection and an address book and gives it its display name.
QByteArray MkcolAddressBookBody(const QString& displayName) {
    CBody body;
    body.xml.writeStartElement(QLatin1String(kDavNs), QStringLiteral("mkcol"));
    body.xml.writeStartElement(QLatin1String(kDavNs), QStringLiteral("set"));
    body.xml.writeStartElement(QLatin1String(kDavNs), QStringLiteral("prop"));
    body.xml.writeStartElement(QLatin1String(kDavNs), QStringLiteral("resourcetype"));
    body.xml.writeEmptyElement(QLatin1String(kDavNs), QStringLiteral("collection"));
    body.xml.writeEmptyElement(QLatin1String(kCardDavNs), QStringLiteral("addressbook"));
    body.xml.writeEndElement();
    body.xml.writeTextElement(QLatin1String(kDavNs), QStringLiteral("displayname"), displayName);
    // These three close prop, set and mkcol, in that order; writeTextElement has already closed
    // displayname.
    body.xml.writeEndElement();
    body.xml.writeEndElement();
    body.xml.writeEndElement();
    return body.Finish();
}

} // namespace carddav
