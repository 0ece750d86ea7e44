#pragma once

#include "mail/EncodedAttachment.h"
#include "mail/HeaderText.h"
#include "mail/Mailbox.h"

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One message, filled once and delivered once.
class COutgoingMail {
public:
    static constexpr std::string_view kMailerName = "Orvanta Email v2.1";
    static constexpr std::string_view kBoundary = "#BOUNDARY#";

    COutgoingMail();
    virtual ~COutgoingMail() = default;
    COutgoingMail(const COutgoingMail&) = delete;
    COutgoingMail& operator=(const COutgoingMail&) = delete;

    void SetFrom(CMailbox from) { from_ = std::move(from); }
    void SetSubject(std::string subject) { subject_ = std::move(subject); }
    // Line ends CR LF; lone LF or CR are made CR LF on the wire.
    void SetBody(std::string body) { body_ = std::move(body); }
    // The MIME name of the character set the texts are in. It is declared, and
    // headers are encoded, only when a text holds bytes beyond ASCII, so a plain
    // ASCII message keeps its classic form.
    void SetCharset(std::string charset) { charset_ = std::move(charset); }
    // The moment the message is dated and the sender's offset from UTC then (seconds
    // east), so the reader sees the sender's own wall-clock time and zone.
    void SetDate(std::time_t date, long utcOffset = 0) {
        date_ = date;
        utcOffset_ = utcOffset;
    }
    const std::string& Charset() const { return charset_; }
    // The charset the text part declares: us-ascii for an ASCII body.
    std::string BodyCharset() const;

    // Appends the recipients of a comma-separated list: "addr" or "name <addr>" per
    // item, the name kept as typed, blanks around the address dropped, a blank item
    // skipped. An item that is not one address (no ">" after its "<", text after the
    // ">", an address AddressProblem refuses) stops the parse: that item and all
    // later ones are left out, the result is false and *error (when given) says which.
    bool AddRecipientsFromList(std::string_view list, std::string* error = nullptr);
    void AddRecipient(CMailbox recipient) { recipients_.push_back(std::move(recipient)); }
    // Hidden recipients (Bcc), parsed as AddRecipientsFromList parses: they are in
    // the envelope only, never in a header. A mail with no other recipient shows
    // "To: undisclosed-recipients:;".
    bool AddBccFromList(std::string_view list, std::string* error = nullptr);
    // The attachment must be loaded already.
    void AddAttachment(std::unique_ptr<CEncodedAttachment> attachment);

    const CMailbox& From() const { return from_; }
    const std::string& Subject() const { return subject_; }
    const std::string& Body() const { return body_; }
    std::size_t RecipientCount() const { return recipients_.size(); }
    const CMailbox& Recipient(std::size_t index) const { return recipients_.at(index); }
    std::size_t BccCount() const { return bcc_.size(); }
    const CMailbox& Bcc(std::size_t index) const { return bcc_.at(index); }

    // The Message-ID without its angle brackets: a random part made with the mail,
    // "@" and the sender's domain (or "localhost" when it has none fit for one).
    std::string MessageId() const;
    // A fixed one instead, for tests that compare whole messages.
    void SetMessageId(std::string id) { messageId_ = std::move(id); }
    std::size_t AttachmentCount() const { return attachments_.size(); }
    CEncodedAttachment& Attachment(std::size_t index) { return *attachments_.at(index); }
    const CEncodedAttachment& Attachment(std::size_t index) const {
        return *attachments_.at(index);
    }

    // From, To, Subject, Date, Message-ID and X-Mailer, the two MIME lines when there are
    // attachments (or, without them, the lines that declare an encoded body), and
    // the empty line that ends the header. Names and a subject beyond ASCII go as
    // encoded words, names with reserved characters in quotes; long lines (the To
    // line of a group) are folded.
    virtual std::string BuildHeaderBlock() const;

    // True when the body goes quoted-printable: with attachments, with bytes beyond
    // ASCII, or with a line longer than 76 characters.
    bool BodyNeedsEncoding() const;
    // The body as written between the header and the attachments: line ends made
    // CR LF, quoted-printable when BodyNeedsEncoding, then dot-stuffed.
    std::string BodyWireForm() const;

    // The delimiter and the part header written before the attachment's data: its
    // whole file name, quoted when it needs to be, RFC 2231 beyond ASCII.
    std::string AttachmentPartHeader(std::size_t index) const;

    // Why this message must not go out, or nothing when it may. Contact data can be
    // imported from anywhere, so a line break or other control byte in an address,
    // a name, the subject or an attachment's name (which would smuggle extra
    // commands or header lines onto the wire) is refused here, before connecting,
    // as is a message without any recipient.
    std::optional<std::string> FindWireProblem() const;

private:
    CMailbox from_;
    std::vector<CMailbox> recipients_;
    std::vector<CMailbox> bcc_;
    std::string messageId_;
    std::string randomId_;
    std::string subject_;
    std::string body_;
    std::string charset_ = "utf-8";
    std::time_t date_ = 0;
    long utcOffset_ = 0;
    std::vector<std::unique_ptr<CEncodedAttachment>> attachments_;
};

// The moment as RFC 5322 dates mail, at the given offset east of UTC: "Thu, 17 Dec
// 2026 01:02:03 +0100". Day and month names are English whatever the locale, and
// the zone is a number: readers take a zone abbreviation ("CET") for +0000.
std::string MailDate(std::time_t when, long utcOffset);
