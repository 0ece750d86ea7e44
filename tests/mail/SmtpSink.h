#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

// A real SMTP server (Debian's python3-aiosmtpd, run by smtp_sink.py) on a free
// loopback port. Every message it accepts lands in a folder of its own, with the
// MIME parts decoded by Python's email package, so the client's encoders are
// checked by an independent decoder.
class SmtpSink {
public:
    struct Part {
        QString contentType;
        QString encoding;
        QString fileName; // Content-Disposition filename
        QString name;     // Content-Type name
        std::string payload;
    };
    struct Mailbox {
        QString name;
        QString address;
        bool operator==(const Mailbox&) const = default;
    };
    struct Message {
        std::string raw;
        // From and To as a mail reader reads them.
        std::vector<Mailbox> from;
        std::vector<Mailbox> to;
        // Date as the reader takes it: "2026-12-17T01:02:03+01:00".
        QString date;
        QString mailFrom;
        QStringList rcptTos;
        bool multipart = false;
        QString boundary;
        QStringList defects;
        std::vector<Part> parts;
    };

    // What kind of server it is (see smtp_sink.py).
    struct Options {
        QString security = QStringLiteral("none"); // "starttls", "tls"
        QString certificate;                       // PEM files, for security
        QString key;
        QString login; // user:password; empty: no login asked for
        bool authInTheClear = false;
        bool noPlain = false; // AUTH LOGIN only
        bool smtpUtf8 = false;
        QString host = QStringLiteral("127.0.0.1");
    };

    SmtpSink();
    ~SmtpSink();

    // Empty when the server is running; otherwise why not.
    QString Start();
    QString Start(const Options& options);
    std::uint16_t Port() const { return port_; }
    // The messages stored so far, in the order they arrived.
    std::vector<Message> Messages() const;
    // Every command read so far, in order: its first word, AUTH with what followed.
    QStringList Commands() const;
    // Every login tried: "user password ok" or "user password refused".
    QStringList Logins() const;

private:
    QTemporaryDir folder_;
    QProcess process_;
    std::uint16_t port_ = 0;
};
