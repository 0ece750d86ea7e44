/*
 * Starts smtp_sink.py as a child process, learns its port from the first line the script prints,
 * and afterwards reads back the files the script writes into a temporary folder. Port means
 * something only after Start has returned an empty string. Commands, Logins and Messages only read
 * files, so they can be called at any time and show whatever the script has written so far. The
 * destructor ends the child by closing its stdin, then waits and kills it if needed.
 */
#include "SmtpSink.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Gives an empty object when the file cannot be opened or does not hold a JSON object, so every
// field read from it falls back to its default (empty string, false, empty array) instead of
// failing.
QJsonObject ReadJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

SmtpSink::SmtpSink() = default;

// Only a running child is touched: a sink whose Start failed or was never called has nothing to
// stop.
SmtpSink::~SmtpSink() {
    if (process_.state() != QProcess::NotRunning) {
        process_.closeWriteChannel(); // the script ends when its stdin closes
        // Ten seconds for an orderly exit; after a kill, the second wait reaps the process so that
        // QProcess is not destroyed while its child still runs.
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
}

// Default Options: no security, no login, listening on 127.0.0.1.
QString SmtpSink::Start() {
    return Start(Options{});
}

// Returns an empty string on success and the reason otherwise; port_ is set only on the success
// path.
QString SmtpSink::Start(const Options& options) {
    if (!folder_.isValid())
        return QStringLiteral("no temporary folder");
    // Debian's own interpreter: that is where python3-aiosmtpd is installed.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    // Separate channels keep stdout for the start line alone; stderr is read only to explain a
    // server that never printed it.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList arguments{QStringLiteral(ORV_MAIL_TEST_DIR "/smtp_sink.py"),
                          QStringLiteral("--dir"),
                          folder_.path(),
                          QStringLiteral("--security"),
                          options.security,
                          QStringLiteral("--host"),
                          options.host};
    // The key is passed only together with a certificate; a key given alone is ignored.
    if (!options.certificate.isEmpty())
        arguments << QStringLiteral("--cert") << options.certificate << QStringLiteral("--key")
                  << options.key;
    if (!options.login.isEmpty())
        arguments << QStringLiteral("--login") << options.login;
    if (options.authInTheClear)
        arguments << QStringLiteral("--auth-in-the-clear");
    if (options.noPlain)
        arguments << QStringLiteral("--no-plain");
    if (options.smtpUtf8)
        arguments << QStringLiteral("--smtputf8");
    process_.start(python, arguments);
    // This only confirms that the interpreter launched; the server is not listening until it
    // prints its line.
    if (!process_.waitForStarted(30000))
        return QStringLiteral("cannot start %1: %2").arg(python, process_.errorString());
    // Output may arrive in pieces, so reads accumulate until a newline has come; each wait may
    // take up to a minute.
    QByteArray line;
    while (!line.contains('\n')) {
        if (!process_.waitForReadyRead(60000))
            return QStringLiteral("the server did not start: %1")
                .arg(QString::fromLocal8Bit(process_.readAllStandardError()));
        line += process_.readAllStandardOutput();
    }
    // Expects exactly two words after trimming: for "PORT 40123\n" the port becomes 40123; any
    // other shape is reported with the line as read.
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.size() != 2 || words[0] != "PORT")
        return QStringLiteral("unexpected start line: %1").arg(QString::fromLocal8Bit(line));
    port_ = std::uint16_t(words[1].toUInt());
    return {};
}

namespace {

// Splits a UTF-8 log at '\n' and drops the empty string a trailing newline leaves; a missing file
// gives an empty list.
QStringList Lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QStringList SmtpSink::Commands() const {
    return Lines(folder_.filePath(QStringLiteral("commands.log")));
}

QStringList SmtpSink::Logins() const {
    return Lines(folder_.filePath(QStringLiteral("auth.log")));
}

// Messages are the folders msg-0, msg-1 and so on; the walk stops at the first missing index. A
// missing or unreadable JSON file leaves the fields it would fill empty.
std::vector<SmtpSink::Message> SmtpSink::Messages() const {
    std::vector<Message> messages;
    for (int index = 0;; ++index) {
        const QString dir = folder_.filePath(QStringLiteral("msg-%1").arg(index));
        if (!QDir(dir).exists())
            break;
        Message message;
        message.raw = orvtest::ReadBytes(dir + QStringLiteral("/raw.eml"));
        const QJsonObject envelope = ReadJson(dir + QStringLiteral("/envelope.json"));
        message.mailFrom = envelope.value(QStringLiteral("mail_from")).toString();
        for (const auto& to : envelope.value(QStringLiteral("rcpt_tos")).toArray())
            message.rcptTos << to.toString();
        const QJsonObject headers = ReadJson(dir + QStringLiteral("/headers.json"));
        // From and To share one loop: each header value is an array of [name, address] pairs,
        // appended through a pointer to the matching vector.
        for (const auto& [field, boxes] : {std::pair{QStringLiteral("From"), &message.from},
                                           {QStringLiteral("To"), &message.to}})
            for (const auto& value : headers.value(field).toArray())
                boxes->push_back(
                    {value.toArray().at(0).toString(), value.toArray().at(1).toString()});
        message.date = headers.value(QStringLiteral("Date")).toString();
        const QJsonObject parts = ReadJson(dir + QStringLiteral("/parts.json"));
        message.multipart = parts.value(QStringLiteral("multipart")).toBool();
        message.boundary = parts.value(QStringLiteral("boundary")).toString();
        for (const auto& defect : parts.value(QStringLiteral("defects")).toArray())
            message.defects << defect.toString();
        // The part-N.bin files are numbered by position in the "parts" array from 0, so payload N
        // belongs to entry N.
        int partIndex = 0;
        for (const auto& value : parts.value(QStringLiteral("parts")).toArray()) {
            const QJsonObject object = value.toObject();
            Part part;
            part.contentType = object.value(QStringLiteral("content_type")).toString();
            part.encoding = object.value(QStringLiteral("encoding")).toString();
            part.fileName = object.value(QStringLiteral("filename")).toString();
            part.name = object.value(QStringLiteral("name")).toString();
            part.payload =
                orvtest::ReadBytes(dir + QStringLiteral("/part-%1.bin").arg(partIndex++));
            message.parts.push_back(std::move(part));
        }
        messages.push_back(std::move(message));
    }
    return messages;
}
