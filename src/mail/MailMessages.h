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
inline constexpr std::string_view kFailedEndOfData = "Failed in call to sen";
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

} // namespace mailtext
