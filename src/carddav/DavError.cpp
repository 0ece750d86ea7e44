/*
 * Builds the error a caller acts on and the user reads. MakeError picks the message's frame by
 * kind, and Reason supplies the clause after the colon for ordinary failures. WithoutSecret runs
 * last over the finished text, so a password quoted in detail, host or what is masked.
 */
#include "DavError.h"

namespace carddav {

namespace {

// The clause explaining a failure of this kind. status fills in the HTTP number where one code
// cannot be assumed: NotFound (404 or 410), InvalidSyncToken (403 or 409) and ServerError. detail
// fills in the rest.
QString Reason(ErrorKind kind, int status, const QString& detail) {
    switch (kind) {
    case ErrorKind::None:
    case ErrorKind::RefusedAddress:
    case ErrorKind::Cancelled:
        return detail;
    case ErrorKind::Network:
        return QStringLiteral("the server cannot be reached (%1)").arg(detail);
    case ErrorKind::Timeout:
        // detail holds the seconds as text: "1" gives "1 second", and any other value, e.g. "30",
        // gives "30 seconds".
        return QStringLiteral("the server did not answer within %1 %2")
            .arg(detail, detail == QLatin1String("1") ? QStringLiteral("second")
                                                      : QStringLiteral("seconds"));
    case ErrorKind::Unauthorized:
        return QStringLiteral("the server did not accept the user name or password (HTTP 401)");
    case ErrorKind::Forbidden:
        return QStringLiteral("the server refused access (HTTP 403)");
    case ErrorKind::NotFound:
        return QStringLiteral("the server has nothing at that address (HTTP %1)").arg(status);
    case ErrorKind::PreconditionFailed:
        return QStringLiteral("the card was changed on the server meanwhile (HTTP 412)");
    case ErrorKind::InsufficientStorage:
        return QStringLiteral("the server has no room left (HTTP 507)");
    case ErrorKind::InvalidSyncToken:
        return QStringLiteral("the server no longer knows the state of the last sync (HTTP %1)")
            .arg(status);
    case ErrorKind::ServerError:
        // With no reason phrase this gives e.g. "HTTP 502"; with one, "HTTP 502 Bad Gateway".
        return detail.isEmpty()
                   ? QStringLiteral("the server answered HTTP %1").arg(status)
                   : QStringLiteral("the server answered HTTP %1 %2").arg(status).arg(detail);
    case ErrorKind::BadResponse:
        return QStringLiteral("the server's answer could not be read (%1)").arg(detail);
    }
    // Reached only for a value outside the named enumerators, since each named kind returns above.
    return detail;
}

} // namespace

QString WithoutSecret(QString text, const QString& secret) {
    // With no password there is nothing to hide, so the text is returned as given.
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("********"));
    return text;
}

CDavError MakeError(ErrorKind kind, int status, const QString& host, const QString& what,
                    const QString& detail, const QString& secret) {
    CDavError error;
    error.kind = kind;
    error.status = status;
    // Here detail already is the whole sentence, so no "Could not … on host" frame is put around
    // it.
    if (kind == ErrorKind::RefusedAddress)
        error.message = detail;
    else if (kind == ErrorKind::Cancelled)
        error.message = QStringLiteral("Cancelled while trying to %1 on %2.").arg(what, host);
    else
        error.message =
            QStringLiteral("Could not %1 on %2: %3.").arg(what, host, Reason(kind, status, detail));
    // Masking comes after the message is built, so the secret is hidden whichever argument carried
    // it.
    error.message = WithoutSecret(error.message, secret);
    return error;
}

} // namespace carddav
