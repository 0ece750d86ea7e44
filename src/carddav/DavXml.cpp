#include "DavXml.h"

#include "DavUrl.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace carddav {

namespace {

bool Is(const QXmlStreamReader& xml, const char* ns, const char* name) {
    return xml.namespaceUri() == QLatin1String(ns) && xml.name() == QLatin1String(name);
}

bool Dav(const QXmlStreamReader& xml, const char* name) {
    return Is(xml, kDavNs, name);
}

QString Text(QXmlStreamReader& xml) {
    return xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
}

// The <href> children of the element the reader is in.
std::vector<QUrl> ReadHrefs(QXmlStreamReader& xml, const QUrl& requestUrl) {
    std::vector<QUrl> hrefs;
    while (xml.readNextStartElement()) {
        if (Dav(xml, "href")) {
            const QUrl url = ResolveHref(requestUrl, Text(xml));
            if (url.isValid())
                hrefs.push_back(url);
        } else {
            xml.skipCurrentElement();
        }
    }
    return hrefs;
}

void ReadResourceType(QXmlStreamReader& xml, CDavResponse& into) {
    while (xml.readNextStartElement()) {
        if (Dav(xml, "collection"))
            into.collection = true;
        else if (Is(xml, kCardDavNs, "addressbook"))
            into.addressBook = true;
        xml.skipCurrentElement();
    }
}

void ReadProp(QXmlStreamReader& xml, const QUrl& requestUrl, CDavResponse& into) {
    while (xml.readNextStartElement()) {
        if (Dav(xml, "getetag")) {
            into.etag = Text(xml);
        } else if (Dav(xml, "displayname")) {
            into.displayName = Text(xml);
        } else if (Dav(xml, "sync-token")) {
            into.syncToken = Text(xml);
        } else if (Dav(xml, "resourcetype")) {
            ReadResourceType(xml, into);
        } else if (Dav(xml, "current-user-principal")) {
            into.currentUserPrincipal = ReadHrefs(xml, requestUrl);
        } else if (Is(xml, kCardDavNs, "addressbook-home-set")) {
            into.addressBookHomeSet = ReadHrefs(xml, requestUrl);
        } else if (Is(xml, kCalendarServerNs, "getctag")) {
            into.ctag = Text(xml);
        } else if (Is(xml, kCardDavNs, "address-data")) {
            // The card's own line ends and spaces matter: no trimming.
            into.addressData = xml.readElementText(QXmlStreamReader::IncludeChildElements).toUtf8();
            into.hasAddressData = true;
        } else {
            xml.skipCurrentElement();
        }
    }
}

// Copies what a 2xx propstat found; the rest of a response stays as it was.
void Merge(const CDavResponse& found, CDavResponse& into) {
    if (!found.etag.isEmpty())
        into.etag = found.etag;
    if (!found.displayName.isEmpty())
        into.displayName = found.displayName;
    if (!found.syncToken.isEmpty())
        into.syncToken = found.syncToken;
    if (!found.ctag.isEmpty())
        into.ctag = found.ctag;
    if (found.hasAddressData) {
        into.addressData = found.addressData;
        into.hasAddressData = true;
    }
    into.collection = into.collection || found.collection;
    into.addressBook = into.addressBook || found.addressBook;
    if (!found.currentUserPrincipal.empty())
        into.currentUserPrincipal = found.currentUserPrincipal;
    if (!found.addressBookHomeSet.empty())
        into.addressBookHomeSet = found.addressBookHomeSet;
}

void ReadPropstat(QXmlStreamReader& xml, const QUrl& requestUrl, CDavResponse& into) {
    CDavResponse found;
    int status = 0;
    while (xml.readNextStartElement()) {
        if (Dav(xml, "prop"))
            ReadProp(xml, requestUrl, found);
        else if (Dav(xml, "status"))
            status = StatusOfLine(Text(xml));
        else
            xml.skipCurrentElement();
    }
    if (status >= 200 && status < 300)
        Merge(found, into);
}

// One <response>; several when it names several hrefs with one status.
std::vector<CDavResponse> ReadResponse(QXmlStreamReader& xml, const QUrl& requestUrl) {
    CDavResponse response;
    std::vector<QUrl> hrefs;
    while (xml.readNextStartElement()) {
        if (Dav(xml, "href")) {
            hrefs.push_back(ResolveHref(requestUrl, Text(xml)));
        } else if (Dav(xml, "status")) {
            response.status = StatusOfLine(Text(xml));
        } else if (Dav(xml, "propstat")) {
            ReadPropstat(xml, requestUrl, response);
        } else {
            xml.skipCurrentElement();
        }
    }
    std::vector<CDavResponse> responses;
    for (const QUrl& href : hrefs) {
        if (!href.isValid())
            continue;
        responses.push_back(response);
        responses.back().href = href;
    }
    return responses;
}

QString Where(const QXmlStreamReader& xml) {
    return QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
}

void WriteProps(QXmlStreamWriter& xml, const std::vector<CPropName>& props) {
    xml.writeStartElement(QLatin1String(kDavNs), QStringLiteral("prop"));
    for (const CPropName& prop : props)
        xml.writeEmptyElement(QLatin1String(prop.ns), QLatin1String(prop.name));
    xml.writeEndElement();
}

// A writer with the prefixes every body uses.
struct CBody {
    QByteArray bytes;
    QXmlStreamWriter xml{&bytes};

    CBody() {
        xml.writeStartDocument();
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

std::optional<CMultistatus> ParseMultistatus(const QByteArray& body, const QUrl& requestUrl,
                                             QString& error) {
    if (body.trimmed().isEmpty()) {
        error = QStringLiteral("the reply is empty");
        return std::nullopt;
    }
    QXmlStreamReader xml(body);
    if (!xml.readNextStartElement()) {
        error = Where(xml);
        return std::nullopt;
    }
    if (!Dav(xml, "multistatus")) {
        error = QStringLiteral("the reply is <%1>, not a multistatus").arg(xml.name());
        return std::nullopt;
    }
    CMultistatus result;
    while (xml.readNextStartElement()) {
        if (Dav(xml, "response")) {
            for (CDavResponse& response : ReadResponse(xml, requestUrl))
                result.responses.push_back(std::move(response));
        } else if (Dav(xml, "sync-token")) {
            result.syncToken = Text(xml);
        } else {
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError()) {
        error = Where(xml);
        return std::nullopt;
    }
    return result;
}

bool NamesPrecondition(const QByteArray& body, const char* ns, const char* name) {
    QXmlStreamReader xml(body);
    if (!xml.readNextStartElement() || !Dav(xml, "error"))
        return false;
    while (xml.readNextStartElement()) {
        if (Is(xml, ns, name))
            return true;
        xml.skipCurrentElement();
    }
    return false;
}

int StatusOfLine(const QString& line) {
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
    body.xml.writeEndElement();
    body.xml.writeEndElement();
    body.xml.writeEndElement();
    return body.Finish();
}

} // namespace carddav
