/*
 * Converts a CardInput into the library's plain records: every string becomes its own exactly
 * sized C string owned by the CardRecords object, so the pointers in texts and style stay valid as
 * long as that object lives.
 */
#include "CardInput.h"

#include <cstring>

namespace orvtest {

CardRecords::CardRecords(const CardInput& in) {
    // With fullName unset, "Ann" and "Lee" give "Ann Lee", and two empty names give a single
    // blank.
    const std::string fullName = in.fullName.value_or(in.firstName + ' ' + in.lastName);
    texts = {Keep(in.firstName),     Keep(in.lastName),  Keep(fullName),
             Keep(in.companyName),   Keep(in.homePhone), Keep(in.workPhone),
             Keep(in.mobilePhone),   Keep(in.faxNumber), Keep(in.pagerNumber),
             Keep(in.streetAddress), Keep(in.cityLine),  Keep(in.country),
             Keep(in.emailAddress),  Keep(in.note),      Keep(in.homepage),
             Keep(in.picture),       Keep(in.title)};
    style = {in.textColor,       in.backgroundColor, Keep(in.fontFace),   in.linkColor,
             in.maximized,       in.pictureWidth,    in.pictureHeight,    Keep(in.workLabel),
             Keep(in.homeLabel), Keep(in.faxLabel),  Keep(in.pagerLabel), Keep(in.mobileLabel)};
    layout = in.layout;
}

const char* CardRecords::Keep(const std::string& text) {
    // The block holds the text plus its terminator, nothing more; moving the unique_ptr into the
    // vector leaves the characters where they are, so the returned pointer survives later growth
    // of storage_.
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    storage_.push_back(std::move(copy));
    return storage_.back().get();
}

} // namespace orvtest
