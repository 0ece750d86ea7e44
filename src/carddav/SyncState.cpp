/*
 * Reads and writes the JSON sync state file. ReadSyncState treats a missing file as an empty
 * state. Otherwise it reads the bytes, parses them and hands the root object to StateOf, which
 * checks format and version before walking groups and cards through a CReader that keeps only the
 * first problem found. SyncStateBytes writes the same members back and leaves the optional ones
 * out when they are empty. WriteSyncState passes those bytes to exchange::WriteExportFile with a
 * writer that also flushes and fsyncs the file before it is put in place.
 */
#include "SyncState.h"

#include "exchange/DelimitedExport.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace carddav {

namespace {

// A file whose "format" member differs from this marker is refused before anything else is read.
constexpr char kFormat[] = "orvanta-carddav-sync";
// Written into every file; a file carrying a higher number is refused rather than read in part.
constexpr int kVersion = 1;

// Reading fails at the first member that is missing or of the wrong type.
class CReader {
public:
    // Holds only the first fault: later calls see it is set and leave it alone, so the message
    // names the earliest bad member. The accessors still return a value, empty when the member is
    // wrong, and the loops in StateOf stop once this is set.
    QString problem;

    QString String(const QJsonObject& object, const char* name, const QString& where) {
        const QJsonValue value = object.value(QLatin1String(name));
        if (!value.isString() && problem.isEmpty())
            problem = QStringLiteral("%1 has no text \"%2\"").arg(where, QLatin1String(name));
        return value.toString();
    }
    QUrl Url(const QJsonObject& object, const char* name, const QString& where) {
        const QString text = String(object, name, where);
        // A relative text such as "abc.vcf" is refused as well as one QUrl cannot parse strictly,
        // so every href and collection read back is a full address.
        const QUrl url(text, QUrl::StrictMode);
        if ((!url.isValid() || url.isRelative()) && problem.isEmpty())
            problem = QStringLiteral("%1 has no address in \"%2\"").arg(where, QLatin1String(name));
        return url;
    }
    QJsonArray Array(const QJsonObject& object, const char* name, const QString& where) {
        const QJsonValue value = object.value(QLatin1String(name));
        if (!value.isArray() && problem.isEmpty())
            problem = QStringLiteral("%1 has no list \"%2\"").arg(where, QLatin1String(name));
        return value.toArray();
    }
    QJsonObject Object(const QJsonValue& value, const QString& where) {
        if (!value.isObject() && problem.isEmpty())
            problem = QStringLiteral("%1 is not an object").arg(where);
        return value.toObject();
    }
};

std::optional<CSyncState> StateOf(const QJsonObject& root, QString& problem) {
    if (root.value(QLatin1String("format")).toString() != QLatin1String(kFormat)) {
        problem = QStringLiteral("it is not a sync state file");
        return std::nullopt;
    }
    const QJsonValue version = root.value(QLatin1String("version"));
    // Only a JSON number with a whole value of at least 1 passes; a string "1" fails isDouble, and
    // 1.5 differs from its int conversion.
    if (!version.isDouble() || version.toDouble() != double(version.toInt()) ||
        version.toInt() < 1) {
        problem = QStringLiteral("it has no valid version");
        return std::nullopt;
    }
    if (version.toInt() > kVersion) {
        problem = QStringLiteral("it was written by a newer version of Orvanta (format %1)")
                      .arg(version.toInt());
        return std::nullopt;
    }
    CReader read;
    CSyncState state;
    QSet<QString> names;
    const QJsonArray groups = read.Array(root, "groups", QStringLiteral("the file"));
    // Each group is read only while no problem is set, so one fault ends the walk over groups and
    // cards alike.
    for (qsizetype g = 0; g < groups.size() && read.problem.isEmpty(); ++g) {
        const QString where = QStringLiteral("group %1").arg(g + 1);
        const QJsonObject object = read.Object(groups.at(g), where);
        CSyncedGroup group;
        group.group = read.String(object, "group", where);
        group.collection = read.Url(object, "collection", where);
        group.syncToken = read.String(object, "syncToken", where);
        const QJsonArray cards = read.Array(object, "cards", where);
        for (qsizetype c = 0; c < cards.size() && read.problem.isEmpty(); ++c) {
            // Positions in messages are 1-based, e.g. "card 3 of group 2" for cards[2] of
            // groups[1].
            const QString at = QStringLiteral("card %1 of %2").arg(c + 1).arg(where);
            const QJsonObject item = read.Object(cards.at(c), at);
            CSyncedCard card;
            card.href = read.Url(item, "href", at);
            card.etag = read.String(item, "etag", at);
            card.uid = read.String(item, "uid", at);
            card.fingerprint = read.String(item, "fingerprint", at);
            // Optional: a file of an earlier run has none, and losing it only costs
            // the pairing of a renamed entry.
            card.editedTo = item.value(QLatin1String("editedTo")).toString();
            // Optional too: unknown, the picture is taken as it is.
            card.picture = item.value(QLatin1String("picture")).toString();
            // Missing or not a string gives an empty photo, as with picture above.
            card.photo = item.value(QLatin1String("photo")).toString();
            group.cards.push_back(std::move(card));
        }
        // FindGroup returns the first match, so a second group of the same name could never be
        // found; such a file is refused instead.
        if (names.contains(group.group) && read.problem.isEmpty())
            read.problem =
                QStringLiteral("%1 names the group \"%2\" a second time").arg(where, group.group);
        names.insert(group.group);
        state.groups.push_back(std::move(group));
    }
    if (!read.problem.isEmpty()) {
        problem = read.problem;
        return std::nullopt;
    }
    return state;
}

} // namespace

// Linear search by exact name; the first match wins, nullptr when none has it.
CSyncedGroup* CSyncState::FindGroup(const QString& group) {
    for (CSyncedGroup& candidate : groups)
        if (candidate.group == group)
            return &candidate;
    return nullptr;
}

const CSyncedGroup* CSyncState::FindGroup(const QString& group) const {
    // The const overload reuses the same search and only hands the result back as const.
    return const_cast<CSyncState*>(this)->FindGroup(group);
}

QString SyncStatePath(const QString& dataFile) {
    const QFileInfo file(dataFile);
    // canonicalFilePath follows links, so a book opened through a link shares its target's state
    // file; it is empty for a file not yet there, hence the absolute path then. E.g.
    // "/home/u/book.dat" gives "/home/u/book.dat.sync".
    const QString real = file.exists() ? file.canonicalFilePath() : file.absoluteFilePath();
    return real + QStringLiteral(".sync");
}

std::optional<CSyncState> ReadSyncState(const QString& path, QString& error) {
    QFile file(path);
    // No file means nothing was synced yet: an empty state, with error left untouched.
    if (!file.exists())
        return CSyncState{};
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("The sync state file %1 cannot be read: %2")
                    .arg(path, file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // Checked apart from open, since a read can fail after the file opened.
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("The sync state file %1 cannot be read: %2")
                    .arg(path, file.errorString());
        return std::nullopt;
    }
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
    QString problem;
    std::optional<CSyncState> state;
    // Each branch below sets problem or state, so one message form serves parse errors, a
    // non-object root and the checks in StateOf.
    if (parse.error != QJsonParseError::NoError)
        problem = QStringLiteral("%1 at byte %2").arg(parse.errorString()).arg(parse.offset);
    else if (!document.isObject())
        problem = QStringLiteral("it is not a sync state file");
    else
        state = StateOf(document.object(), problem);
    if (!state)
        error = QStringLiteral("The sync state file %1 is damaged: %2.").arg(path, problem);
    return state;
}

QByteArray SyncStateBytes(const CSyncState& state) {
    QJsonArray groups;
    for (const CSyncedGroup& group : state.groups) {
        QJsonArray cards;
        for (const CSyncedCard& card : group.cards) {
            // Written fully encoded so the strict parse in CReader::Url reads the same address
            // back.
            QJsonObject item{
                {QStringLiteral("href"), card.href.toString(QUrl::FullyEncoded)},
                {QStringLiteral("etag"), card.etag},
                {QStringLiteral("uid"), card.uid},
                {QStringLiteral("fingerprint"), card.fingerprint},
            };
            // Empty optional members are left out; the reader takes a missing one as empty, so the
            // round trip keeps them the same.
            if (!card.editedTo.isEmpty())
                item.insert(QStringLiteral("editedTo"), card.editedTo);
            if (!card.picture.isEmpty())
                item.insert(QStringLiteral("picture"), card.picture);
            if (!card.photo.isEmpty())
                item.insert(QStringLiteral("photo"), card.photo);
            cards.append(item);
        }
        groups.append(QJsonObject{
            {QStringLiteral("group"), group.group},
            {QStringLiteral("collection"), group.collection.toString(QUrl::FullyEncoded)},
            {QStringLiteral("syncToken"), group.syncToken},
            {QStringLiteral("cards"), cards},
        });
    }
    const QJsonObject root{
        {QStringLiteral("format"), QLatin1String(kFormat)},
        {QStringLiteral("version"), kVersion},
        {QStringLiteral("groups"), groups},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool WriteSyncState(const QString& path, const CSyncState& state, QString& error) {
    const QByteArray bytes = SyncStateBytes(state);
    QString why;
    const bool written = exchange::WriteExportFile(
        path,
        [&bytes](QIODevice& device, QString& reason) {
            if (!exchange::WriteAll(device, std::string_view(bytes.constData(), bytes.size()),
                                    reason))
                return false;
            // Synced before the rename, and its outcome looked at: a disk that fills
            // up late says so only now.
            auto* file = qobject_cast<QFileDevice*>(&device);
            // Only a QFileDevice can be flushed and synced here; any other device is taken as
            // written once WriteAll succeeds.
            if (file && !file->flush()) {
                reason = file->errorString();
                return false;
            }
            // errno is read straight after the failing fsync, before another call can change it.
            if (file && ::fsync(file->handle()) != 0) {
                reason = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            return true;
        },
        why);
    // why is filled by the writer or by WriteExportFile itself; it is wrapped with the path for
    // the caller.
    if (!written)
        error = QStringLiteral("The sync state file %1 could not be written: %2").arg(path, why);
    return written;
}

} // namespace carddav
