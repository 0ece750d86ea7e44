#pragma once

#include "mail/Mailbox.h"
#include "store/Entry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the compose window turns what the user typed into the texts of one or more
// sending windows. Texts are store bytes; line ends CR LF.

// name <address>, the form every recipient item takes; a name holding a comma, a
// double quote or another character RFC 5322 reserves is written as a quoted string.
std::string MailboxText(std::string_view name, std::string_view address);

// Why an entry's e-mail field cannot be a recipient, for the user, or nothing when
// it is one address. Mail goes only where that field says, so a field that could
// carry a second address is refused, not cut to its first.
std::optional<std::string> EntryAddressProblem(std::string_view fullName, std::string_view address);

// The list with one more item, after ", " when the list is not empty.
std::string AppendRecipient(std::string list, std::string_view item);

// The sender as the sending window reads its From text: the name before the first
// "<" outside quotes (blanks kept), the address up to the ">" that closes it; without "<" the whole
// text is a bare address.
CMailbox ParseSender(std::string_view from);

// The Email Address of every entry whose name as the name list can show it (full
// name, list name or company) is text, in group order; empty for an entry that has
// none, so the caller can say so once per such entry.
std::vector<std::string> MatchingAddresses(const std::vector<CEntry>& group, std::string_view text);

enum class RecipientMode { AsTyped, AllAtOnce, OneByOne };

struct CComposeRequest {
    RecipientMode mode = RecipientMode::AsTyped;
    std::string to;
    std::string bcc; // typed hidden recipients; not used one by one
    // "To All (at once)": the group (and the copy to myself) in the envelope only.
    bool hideRecipients = false;
    std::string subject;
    std::string body;
    bool includeSignature = true;
    std::string signature;
    bool copyToMyself = false;
    std::string self; // User Name <Email>
};

// What is sent: one To text per message, in order, all with the same subject and
// body; one by one, each message goes to its To text alone, otherwise there is one
// message, to its To text and bcc (its To text empty when the recipients are hidden).
// The "To All" modes address every real entry of the group that has an e-mail
// address (the placeholder of an empty group is not a contact); no To text at all
// means there is nobody to send to.
struct CSendPlan {
    std::string subject;
    std::string body;
    std::vector<std::string> toTexts;
    std::string bcc;
    bool oneByOne = false;
    // The full names of the members the "To All" modes leave out, as they have no
    // address: one empty address would make the server refuse the whole mail.
    std::vector<std::string> withoutAddress;
    // Why members' e-mail fields are not one address each; nothing is sent while
    // there is one.
    std::vector<std::string> badAddresses;
};

CSendPlan PlanSending(const CComposeRequest& request, const std::vector<CEntry>& group);
