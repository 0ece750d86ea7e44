#pragma once

#include <string_view>

// The user-visible texts of the compose and sending windows, shared with the tests.
namespace composetext {

inline constexpr std::string_view kProgramName = "Orvanta";

inline constexpr std::string_view kNoSmtp =
    "Please enter your SMTP address in Options->Settings before you can send email.";
inline constexpr std::string_view kNoSmtpCaption = "SMTP address not found";
inline constexpr std::string_view kBadPort =
    "The \"SMTP Port\" setting is not a port number from 1 to 65535, so no mail can be "
    "sent.\n\nCorrect it in the settings and try again.";
inline constexpr std::string_view kBadSecurity =
    "The \"SMTP Security\" setting names no connection security Orvanta knows, so no mail "
    "can be sent.\n\nChoose one in the settings and try again.";
inline constexpr std::string_view kNoFeedbackAddress =
    "There is no address to send bugs and suggestions to: the \"Feedback Address\" "
    "setting is empty.\n\nSet it to a text of the form Name <address> and try again.";
inline constexpr std::string_view kNoFeedbackCaption = "No feedback address";

inline constexpr std::string_view kNoAddress = "Email address is not found";
inline constexpr std::string_view kNoAddressCaption = "Oops...";
inline constexpr std::string_view kEmptyGroup =
    "The group has no entries, so there is nobody to send this mail to.";
inline constexpr std::string_view kNobodyWithAddress =
    "No entry of the group has an e-mail address, so there is nobody to send this mail to.";
// Followed by the names, one per line, and kSendToTheOthers.
inline constexpr std::string_view kLeftOut = "These entries have no e-mail address:\n\n";
inline constexpr std::string_view kSendToTheOthers = "\nSend the mail to the others?";

// An entry's e-mail field that is not one address: "The e-mail address of " + name
// + kNotOneAddressOf + the quoted field + " is not one address (" + why +
// kNotOneAddressEnd.
inline constexpr std::string_view kAddressOf = "The e-mail address of ";
inline constexpr std::string_view kNotOneAddressOf = ", ";
inline constexpr std::string_view kNotOneAddressEnd =
    "), so no mail was sent to it.\n\nCorrect the entry's e-mail address and try again.";

inline constexpr std::string_view kNoRecipient =
    "The mail has no recipient.\n\nType one in the To box, or add one from the name list.";
inline constexpr std::string_view kNoSubject = "No Subject";

inline constexpr std::string_view kFileCannotBeOpened =
    "File cannot be opened.\nMake sure this file is not being accessed by other applications.";
// After kFileCannotBeOpened: the file's quoted path follows.
inline constexpr std::string_view kTheFile = "\n\nFile: ";
inline constexpr std::string_view kCannotConnect =
    "Cannt connect to SMTP server.\nPossible reasons:\n\n1. You are not connected to "
    "Internet.\n2. SMTP address is incorrect.\n3. Timeout when connecting to SMTP.\n\nPlease "
    "try again.";
inline constexpr std::string_view kSendFailed = "Failed to send the message.\n\nPlease try again.";
// Between a failure's message and the server's own reply, which follows it.
inline constexpr std::string_view kServerSaid = "\n\nThe server replied:\n";
inline constexpr std::string_view kCanceled = "The process is canceled by user.";
inline constexpr std::string_view kOutOfMemory =
    "There is not enough memory to send the message, so it was not sent.\n\nClose other "
    "programs or send fewer attachments, and try again.";
// Followed by what went wrong, when it is known, and kUnexpectedEnd.
inline constexpr std::string_view kUnexpectedError =
    "Sending the message failed on an unexpected error, so it was not sent.";
inline constexpr std::string_view kUnexpectedEnd = "\n\nPlease try again.";

// The password of the login: the quoted user name and server go between.
inline constexpr std::string_view kNoPasswordKept = "No password is kept in the keyring for the "
                                                    "mail server login ";
inline constexpr std::string_view kNoPasswordKeptEnd =
    ", so nothing was sent.\n\nEnter the password in Options->Settings and try again.";
// Followed by the keyring's own words.
inline constexpr std::string_view kKeyringFailed =
    "The password for the mail server could not be read from the desktop's keyring, so "
    "nothing was sent:\n\n";
inline constexpr std::string_view kNoKeyring =
    "There is no keyring to read the mail server's password from, so nothing was sent.";
// The quoted user name goes between.
inline constexpr std::string_view kLoginRefused = "The server refused the login as ";
inline constexpr std::string_view kLoginRefusedEnd =
    ", so nothing was sent.\n\nCheck the user name and the password in Options->Settings.";

// One by one: the count sent, of how many, and the list of those not sent.
inline constexpr std::string_view kNotAllSent = "The mail was sent to ";
inline constexpr std::string_view kNotAllSentOf = " of ";
inline constexpr std::string_view kNotAllSentList = " recipients. It was not sent to:\n\n";
inline constexpr std::string_view kNotSentAfterFailure =
    "not sent: the connection ended after an earlier failure";
inline constexpr std::string_view kNotSentCancelled = "not sent: the sending was cancelled";

inline constexpr std::string_view kStatusKeyring =
    "Status: Reading the password from the keyring...";
inline constexpr std::string_view kStatusLoggingIn = "Status: Logging in as ";
// "Status: Sending message 2 of 5 to Ann <ann@example.org>..."
inline constexpr std::string_view kStatusSendingEach = "Status: Sending message ";
inline constexpr std::string_view kStatusConnecting = "Status: Connecting to ";
inline constexpr std::string_view kStatusSending = "Status: Sending message to server...";
inline constexpr std::string_view kStatusDisconnecting = "Status: Disconnecting from server...";
inline constexpr std::string_view kStatusDone = "Status: Done...";

} // namespace composetext
