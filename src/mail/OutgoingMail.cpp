#include "mail/OutgoingMail.h"

#include "mail/HeaderText.h"
#include "mail/QuotedPrintable.h"
#include "mail/WireText.h"
#include "store/TextCodec.h"

#include <QRandomGenerator>
#include <cstdio>

namespace {

std::string Quoted(std::string_view text) {
    return "\"" + VisibleText(text) + "\"";
}

// A mailbox for a header line: a display name beyond ASCII becomes encoded words (a
// quoted name loses its quotes first, as an encoded word cannot stand in them); an
// ASCII name with a reserved character ("Smith, John") goes in quotes, or readers
// would take it for more than one mailbox. A name as the compose window writes it
// keeps its form, blanks and all.
std::string HeaderMailbox(const CMailbox& box, std::string_view charset) {
    std::string_view name = box.DisplayName;
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    if (IsAscii(box.DisplayName)) {
        if (IsQuotedString(name) || !NeedsQuotes(name))
            return box.Render();
        return CMailbox(QuotedString(name), box.Address).Render();
    }
    std::string plain;
    if (IsQuotedString(name)) {
        for (std::size_t i = 1; i + 1 < name.size(); ++i) {
            if (name[i] == '\\' && i + 2 < name.size())
                ++i;
            plain += name[i];
        }
    } else {
        plain = name;
    }
    return CMailbox(EncodedWords(plain, charset), box.Address).Render();
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// True when a line of the body (CR LF already made) is longer than quoted-printable
// allows; SMTP servers refuse lines over 998 characters outright.
bool HasLongLine(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end - start > 76)
            return true;
        start = end + 2;
    }
    return false;
}

} // namespace

std::string COutgoingMail::BodyCharset() const {
    return IsAscii(body_) ? std::string("us-ascii") : charset_;
}

COutgoingMail::COutgoingMail() {
    // 128 random bits: unique without telling anything about the sender's machine.
    char hex[40];
    const quint64 high = QRandomGenerator::system()->generate64();
    const quint64 low = QRandomGenerator::system()->generate64();
    std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(high),
                  static_cast<unsigned long long>(low));
    randomId_ = hex;
}

std::string COutgoingMail::MessageId() const {
    if (!messageId_.empty())
        return messageId_;
    const std::string& address = from_.Address;
    const std::size_t at = address.rfind('@');
    std::string domain = at == std::string::npos ? std::string() : address.substr(at + 1);
    const auto fit = [](const std::string& text) {
        if (text.empty() || text.front() == '.' || text.back() == '.')
            return false;
        for (const char c : text)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-'))
                return false;
        return true;
    };
    if (!fit(domain))
        domain = "localhost";
    return randomId_ + ".orvanta@" + domain;
}

bool COutgoingMail::AddBccFromList(std::string_view list, std::string* error) {
    std::vector<CMailbox> shown;
    shown.swap(recipients_);
    const bool taken = AddRecipientsFromList(list, error);
    // What the parse took goes to the hidden list; the shown ones come back.
    for (CMailbox& box : recipients_)
        bcc_.push_back(std::move(box));
    recipients_.swap(shown);
    return taken;
}

bool COutgoingMail::AddRecipientsFromList(std::string_view list, std::string* error) {
    const auto refuse = [error](std::string text) {
        if (error)
            *error = std::move(text);
        return false;
    };
    std::size_t start = 0;
    while (true) {
        // A comma inside a quoted display name ("Lovelace, Ada") does not end the item.
        const std::size_t comma = FindUnquoted(list, ',', start);
        const std::string_view item =
            list.substr(start, comma == std::string_view::npos ? list.npos : comma - start);
        const std::size_t open = FindUnquoted(item, '<', 0);
        std::string_view address;
        std::string_view name;
        if (open == std::string_view::npos) {
            address = TrimBlanks(item);
        } else {
            const std::size_t close = item.find('>', open);
            if (close == std::string_view::npos || FindUnquoted(item, '>', 0) < open)
                return refuse("The recipient " + Quoted(item) +
                              " has no \">\" after its \"<\", so it and the recipients after "
                              "it were not taken.");
            // Whatever follows the address could only be a second one the reader
            // never sees in the To line. (Control bytes are named by FindWireProblem.)
            if (!CMailbox::HasControlByte(item) && !TrimBlanks(item.substr(close + 1)).empty())
                return refuse("The recipient " + Quoted(item) +
                              " has text after its \">\", so it and the recipients after it "
                              "were not taken.");
            name = item.substr(0, open);
            address = TrimBlanks(item.substr(open + 1, close - open - 1));
        }
        // A blank item (a list ending in ", ") is nobody, not an empty address.
        if (!(name.empty() && address.empty())) {
            if (const auto problem = AddressProblem(address);
                problem && !CMailbox::HasControlByte(item))
                return refuse("The recipient " + Quoted(item) + " is not one e-mail address (" +
                              *problem + "), so it and the recipients after it were not taken.");
            recipients_.emplace_back(std::string(name), std::string(address));
        }
        if (comma == std::string_view::npos)
            return true;
        start = comma + 1;
    }
}

void COutgoingMail::AddAttachment(std::unique_ptr<CEncodedAttachment> attachment) {
    if (attachment)
        attachments_.push_back(std::move(attachment));
}

std::string COutgoingMail::BuildHeaderBlock() const {
    std::string to;
    for (std::size_t i = 0; i < recipients_.size(); ++i) {
        if (i > 0)
            to += ',';
        to += HeaderMailbox(recipients_[i], charset_);
    }
    const auto line = [](std::string_view name, std::string_view value) {
        return FoldHeaderLine(std::string(name) + ": " + std::string(value)) + "\r\n";
    };
    // Only hidden recipients: the header says so, in the form RFC 5322 gives.
    if (recipients_.empty() && !bcc_.empty())
        to = "undisclosed-recipients:;";
    std::string block;
    block += line("From", HeaderMailbox(from_, charset_));
    block += line("To", to);
    block += line("Subject", EncodedWords(subject_, charset_));
    block += "Date: " + MailDate(date_, utcOffset_) + "\r\n";
    block += "Message-ID: <" + MessageId() + ">\r\n";
    block += "X-Mailer: " + std::string(kMailerName) + "\r\n";
    if (!attachments_.empty()) {
        block += "MIME-Version: 1.0\r\n";
        block += "Content-type: multipart/mixed; boundary=\"" + std::string(kBoundary) + "\"\r\n";
    } else if (BodyNeedsEncoding()) {
        block += "MIME-Version: 1.0\r\n";
        block += "Content-Type: text/plain; charset=" + BodyCharset() + "\r\n";
        block += "Content-Transfer-Encoding: quoted-printable\r\n";
    }
    block += "\r\n";
    return block;
}

bool COutgoingMail::BodyNeedsEncoding() const {
    return !attachments_.empty() || !IsAscii(body_) || HasLongLine(NormalizeLineEnds(body_));
}

std::string COutgoingMail::BodyWireForm() const {
    std::string body = NormalizeLineEnds(body_);
    if (BodyNeedsEncoding())
        body = EncodeQuotedPrintable(body);
    return DotStuff(body);
}

std::string COutgoingMail::AttachmentPartHeader(std::size_t index) const {
    const std::string& name = Attachment(index).FileName();
    // Readers that know no RFC 2231 still show a quoted encoded word as the name.
    const std::string typeName = IsAscii(name) ? MimeParameter("name", name, charset_)
                                               : "; name=\"" + EncodedWord(name, charset_) + "\"";
    return "\r\n\r\n--" + std::string(kBoundary) + "\r\n" +
           FoldHeaderLine("Content-Type: application/octet-stream" + typeName) + "\r\n" +
           "Content-Transfer-Encoding: base64\r\n" +
           FoldHeaderLine("Content-Disposition: attachment" +
                          MimeParameter("filename", name, charset_)) +
           "\r\n\r\n";
}

std::optional<std::string> COutgoingMail::FindWireProblem() const {
    const auto unsafe = [](std::string_view what, std::string_view text) {
        return "The " + std::string(what) + " " + Quoted(text) +
               " holds a line break or another control character, so the mail was not "
               "sent.\n\nCorrect it and try again.";
    };
    const auto checkMailbox = [&](const CMailbox& box,
                                  std::string_view role) -> std::optional<std::string> {
        if (CMailbox::HasControlByte(box.Address))
            return unsafe(std::string(role) + " address", box.Address);
        if (CMailbox::HasControlByte(box.DisplayName))
            return unsafe(std::string(role) + " name", box.DisplayName);
        return std::nullopt;
    };
    if (auto problem = checkMailbox(from_, "sender's"))
        return problem;
    if (recipients_.empty() && bcc_.empty())
        return "The mail has no recipient, so it was not sent.";
    for (const CMailbox& recipient : recipients_)
        if (auto problem = checkMailbox(recipient, "recipient's"))
            return problem;
    for (const CMailbox& recipient : bcc_)
        if (auto problem = checkMailbox(recipient, "recipient's"))
            return problem;
    if (CMailbox::HasControlByte(subject_))
        return unsafe("subject", subject_);
    for (const auto& attachment : attachments_)
        if (CMailbox::HasControlByte(attachment->FileName()))
            return unsafe("attachment name", attachment->FileName());
    return std::nullopt;
}

std::string MailDate(std::time_t when, long utcOffset) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Zones lie within a day of UTC; anything else is not an offset.
    if (utcOffset <= -24 * 3600 || utcOffset >= 24 * 3600)
        utcOffset = 0;
    // The wall-clock time at that offset, read off as if it were UTC.
    const std::time_t shifted = when + std::time_t(utcOffset);
    std::tm wall{};
    if (!gmtime_r(&shifted, &wall) || wall.tm_wday < 0 || wall.tm_wday > 6 || wall.tm_mon < 0 ||
        wall.tm_mon > 11)
        return {};
    const long minutes = (utcOffset < 0 ? -utcOffset : utcOffset) / 60;
    char text[128];
    const int length = std::snprintf(
        text, sizeof text, "%s, %02d %s %d %02d:%02d:%02d %c%02ld%02ld", kDays[wall.tm_wday],
        wall.tm_mday, kMonths[wall.tm_mon], wall.tm_year + 1900, wall.tm_hour, wall.tm_min,
        wall.tm_sec, utcOffset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    if (length < 0 || std::size_t(length) >= sizeof text)
        return {};
    return std::string(text, std::size_t(length));
}
