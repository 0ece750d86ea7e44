#pragma once

#include <string_view>

// The user-visible texts of the SMTP client, kept as the program has always shown
// them (spelling included), so that the sending window and the tests agree.
namespace mailtext {

inline constexpr std::string_view kTimedOut = "Timed out\n\nPlease try again";
inline constexpr std::string_view kSocketError = "SOCKET_ERROR HELO";
inline constexpr std::string_view kFailedMail = "failed in MAIL";
inline constexpr std::string_view kFailedMailReply = "Failed in call to send MAIL command";
inline constexpr std::string_view kFailedRcptWrite = "Failed in call to send REPT command";
inline constexpr std::string_view kFailedRcpt = "Failed RCPT";
inline constexpr std::string_view kFailedHeader = "Failed in call to send header";
inline constexpr std::string_view kFailedBodyHeader = "Failed in call to send body header";
// The old text stopped short at "Failed in call to sen"; this one is whole.
inline constexpr std::string_view kFailedEndOfData =
    "Failed in call to send the end of the message: the server did not accept it.";
inline constexpr std::string_view kPeerClosed =
    "The server closed the connection.\n\nPlease try again";
inline constexpr std::string_view kReplyTooLong =
    "The server's reply is too long to be an SMTP reply.\n\nPlease try again";
inline constexpr std::string_view kNotConnected = "Not connected to the SMTP server.";
// Around the file's quoted path.
inline constexpr std::string_view kAttachmentUnreadable = "The attached file ";
inline constexpr std::string_view kAttachmentUnreadableEnd =
    " could not be read to its end, so the mail was not sent.\n\nMake sure the file is "
    "still there and is not being changed while it is sent, and try again.";

// Connection security.
inline constexpr std::string_view kNoStartTls =
    "The server does not offer STARTTLS, the encryption the settings ask for, so the "
    "connection was ended before anything was sent (no password either).\n\nIf the "
    "server expects TLS from the start, choose \"TLS\" as the connection security in "
    "the settings (usually port 465).";
inline constexpr std::string_view kStartTlsRefused =
    "The server refused to start the encryption (STARTTLS), so the connection was ended "
    "before anything was sent.";
inline constexpr std::string_view kStartTlsInjected =
    "The server sent more than its answer to STARTTLS before the encryption began. That "
    "can be an attack on the connection, so it was dropped and nothing was sent.";
// Followed by the reasons, one per line, and who the certificate was for.
inline constexpr std::string_view kCertificateRefused =
    "The server's certificate was not accepted, so the connection was dropped and "
    "nothing was sent (no password either):\n\n";
inline constexpr std::string_view kCertificateRefusedEnd =
    "\n\nCheck the server's name in the settings: it must be a name the certificate "
    "gives. A certificate that the system does not trust is never accepted.";
// Around what went wrong.
inline constexpr std::string_view kTlsFailed = "No encrypted connection to the server could "
                                               "be made (";
inline constexpr std::string_view kTlsFailedEnd =
    "), so nothing was sent.\n\nCheck the port and the connection security in the "
    "settings: STARTTLS is usually port 587, TLS from the start port 465.";

// Login.
inline constexpr std::string_view kLoginUnencrypted =
    "The connection to the server is not encrypted, and Orvanta never sends a password "
    "in the clear, so nothing was sent.\n\nChoose STARTTLS or TLS as the connection "
    "security in the settings. (A login without encryption is allowed only to a server "
    "on this computer.)";
inline constexpr std::string_view kNoLoginOffered =
    "A login is set in the settings, but the server offers none (no AUTH), so nothing "
    "was sent.\n\nIf the server needs no login, clear the login's user name in the "
    "settings.";
// Followed by the mechanisms the server offers and kNoKnownLoginEnd.
inline constexpr std::string_view kNoKnownLogin =
    "The server offers no way of logging in that Orvanta knows (it offers ";
inline constexpr std::string_view kNoKnownLoginEnd =
    "; Orvanta knows PLAIN and LOGIN), so nothing was sent.";

// Addresses beyond ASCII: the quoted address goes between the two.
inline constexpr std::string_view kNeedsSmtpUtf8 = "The address ";
inline constexpr std::string_view kNeedsSmtpUtf8End =
    " has letters beyond ASCII, and the server does not accept such addresses (it does "
    "not offer SMTPUTF8), so the mail was not sent to it.";

} // namespace mailtext
