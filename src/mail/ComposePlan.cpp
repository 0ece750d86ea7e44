/*
 * Builds the mail texts the compose window sends, from what the user typed and the current group,
 * with no state of its own. Group entries pass through the entry checks and become name <address>
 * items. PlanSending then arranges those items by recipient mode into one To text per message plus
 * a bcc list. Left-out names and address problems go back to the caller, which decides whether to
 * send.
 */
#include "mail/ComposePlan.h"

#include "mail/ComposeTexts.h"
#include "mail/HeaderText.h"

std::string MailboxText(std::string_view name, std::string_view address) {
    std::string text;
    // A name with a comma ("Lovelace, Ada" in last-name order) would be cut in two
    // where the recipient list is split, one with "<" would move the address: such a
    // name goes in quotes, as mail does.
    text = NeedsQuotes(name) ? QuotedString(name) : std::string(name);
    text += " <";
    text += address;
    text += '>';
    return text;
}

std::optional<std::string> EntryAddressProblem(std::string_view fullName,
                                               std::string_view address) {
    // Control bytes are refused later, with a message that spells them out.
    const auto problem = AddressProblem(address);
    // Returns nothing when the address is fine, and also when it holds a control byte.
    if (!problem || CMailbox::HasControlByte(address))
        return std::nullopt;
    return std::string(composetext::kAddressOf) + std::string(fullName) +
           std::string(composetext::kNotOneAddressOf) + "\"" + VisibleText(address) +
           "\" is not one address (" + *problem + std::string(composetext::kNotOneAddressEnd);
}

std::string AppendRecipient(std::string list, std::string_view item) {
    if (!list.empty())
        list += ", ";
    list += item;
    return list;
}

CMailbox ParseSender(std::string_view from) {
    // A "<" inside a quoted name does not start the address.
    const std::size_t open = FindUnquoted(from, '<');
    // With no "<", the name is empty and the whole text, blanks included, is the address.
    if (open == std::string_view::npos)
        return CMailbox(std::string(), std::string(from));
    std::string_view address = from.substr(open + 1);
    // Only the closing ">" goes; a From text that lost it keeps its whole address.
    address = address.substr(0, address.find('>'));
    // The name keeps its trailing blank: "Ann <a@b>" gives the name "Ann " and the address "a@b".
    return CMailbox(std::string(from.substr(0, open)), std::string(address));
}

std::vector<std::string> MatchingAddresses(const std::vector<CEntry>& group,
                                           std::string_view text) {
    std::vector<std::string> addresses;
    // Every match counts, so one name can yield several addresses. An empty address is pushed as
    // it is.
    for (const CEntry& entry : group) {
        if (entry.GetFullName() == text || entry.GetListName() == text ||
            entry.GetCompanyName() == text)
            addresses.push_back(entry.GetEmailAddress());
    }
    return addresses;
}

CSendPlan PlanSending(const CComposeRequest& request, const std::vector<CEntry>& group) {
    CSendPlan plan;
    plan.subject = request.subject.empty() ? std::string(composetext::kNoSubject) : request.subject;
    plan.body = request.body;
    if (request.includeSignature)
        plan.body += "\r\n\r\n\r\n" + request.signature;

    std::vector<std::string> members;
    for (const CEntry& entry : group) {
        // In AsTyped mode the group is not read at all; the placeholder of an empty group is never
        // a member.
        if (request.mode == RecipientMode::AsTyped || entry.IsPlaceholder())
            continue;
        if (entry.Get(CEntry::Field::EmailAddress).empty())
            plan.withoutAddress.push_back(entry.GetFullName());
        else if (auto problem = EntryAddressProblem(entry.GetFullName(), entry.GetEmailAddress()))
            plan.badAddresses.push_back(std::move(*problem));
        else
            members.push_back(MailboxText(entry.GetFullName(), entry.GetEmailAddress()));
    }

    // The separator goes only between items, so one item gives that item alone and none gives "".
    const auto join = [](const std::vector<std::string>& items, std::string_view separator) {
        std::string list;
        for (const std::string& item : items)
            list += (list.empty() ? "" : std::string(separator)) + item;
        return list;
    };
    switch (request.mode) {
    case RecipientMode::AllAtOnce: {
        if (request.hideRecipients) {
            // Nobody sees who else got it: everyone goes in the envelope only.
            std::vector<std::string> hidden = members;
            if (request.copyToMyself && !request.self.empty())
                hidden.push_back(request.self);
            if (!request.bcc.empty())
                hidden.push_back(request.bcc);
            if (!hidden.empty()) {
                // One message with an empty To text; every recipient is in bcc.
                plan.toTexts.push_back({});
                plan.bcc = join(hidden, ", ");
            }
            break;
        }
        std::string to;
        for (const std::string& member : members)
            to += member + ",";
        if (request.copyToMyself)
            to += request.self;
        else if (!to.empty())
            to.pop_back();
        // A typed bcc is kept only when the group or the copy gives a To text.
        if (!to.empty()) {
            plan.toTexts.push_back(std::move(to));
            plan.bcc = request.bcc;
        }
        break;
    }
    case RecipientMode::OneByOne:
        // One message per member, in group order; the copy to myself is sent last as a message of
        // its own, and the typed bcc is not used.
        plan.toTexts = std::move(members);
        if (request.copyToMyself)
            plan.toTexts.push_back(request.self);
        plan.oneByOne = true;
        break;
    case RecipientMode::AsTyped: {
        std::string to =
            request.copyToMyself ? AppendRecipient(request.to, request.self) : request.to;
        // Hidden recipients alone are recipients too.
        if (!to.empty() || !request.bcc.empty()) {
            plan.toTexts.push_back(std::move(to));
            plan.bcc = request.bcc;
        }
        break;
    }
    }
    return plan;
}
