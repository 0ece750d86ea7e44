#include "store/Entry.h"

namespace {

std::string Join(std::initializer_list<const std::string*> parts) {
    std::size_t size = parts.size() - 1;
    for (const std::string* part : parts)
        size += part->size();
    std::string out;
    out.reserve(size);
    bool first = true;
    for (const std::string* part : parts) {
        if (!first)
            out += CEntry::kPartSeparator;
        out += *part;
        first = false;
    }
    return out;
}

// First part up to the first separator; the second takes the rest, later
// separators included, or nothing when there is no separator.
void SplitTwo(const std::string& packed, std::string& first, std::string& second) {
    const std::size_t at = packed.find(CEntry::kPartSeparator);
    if (at == std::string::npos) {
        first = packed;
        second.clear();
        return;
    }
    first.assign(packed, 0, at);
    second.assign(packed, at + 1);
}

} // namespace

std::string& CEntry::Text(Field field) {
    switch (field) {
    case Field::GroupName:
        return groupName_;
    case Field::FirstName:
        return firstName_;
    case Field::LastName:
        return lastName_;
    case Field::HomePhone:
        return homePhone_;
    case Field::StreetAddress:
        return streetAddress_;
    case Field::City:
        return city_;
    case Field::State:
        return state_;
    case Field::ZipCode:
        return zipCode_;
    case Field::Country:
        return country_;
    case Field::Picture:
        return picture_;
    case Field::Note:
        return note_;
    case Field::EmailAddress:
        return emailAddress_;
    case Field::Homepage:
        return homepage_;
    case Field::FaxNumber:
        return faxNumber_;
    case Field::PagerNumber:
        return pagerNumber_;
    case Field::MobilePhone:
        return mobilePhone_;
    case Field::CompanyName:
        return companyName_;
    case Field::WorkPhone:
        return workPhone_;
    }
    return groupName_;
}

const std::string& CEntry::Get(Field field) const {
    return const_cast<CEntry*>(this)->Text(field);
}

void CEntry::Set(Field field, std::string value) {
    Text(field) = std::move(value);
}

std::string& CEntry::PackedText(Packed which) {
    switch (which) {
    case Packed::Name:
        return packedName_;
    case Packed::Phone:
        return packedPhone_;
    case Packed::State:
        return packedState_;
    case Packed::Zip:
        return packedZip_;
    case Packed::Email:
        break;
    }
    return packedEmail_;
}

const std::string& CEntry::GetPacked(Packed which) const {
    return const_cast<CEntry*>(this)->PackedText(which);
}

void CEntry::SetPacked(Packed which, std::string value) {
    PackedText(which) = std::move(value);
}

void CEntry::Clear() {
    for (int i = 1; i < kFieldCount; ++i)
        Text(Field(i)).clear();
}

std::string CEntry::GetFullName() const {
    return firstName_ + ' ' + lastName_;
}

std::string CEntry::GetListName() const {
    if (lastName_.empty())
        return firstName_;
    return lastName_ + ", " + firstName_;
}

std::string CEntry::GetCityStateZip() const {
    if (!city_.empty() && !state_.empty())
        return city_ + ", " + state_ + ' ' + zipCode_;
    if (!city_.empty())
        return city_ + ' ' + zipCode_;
    if (!state_.empty())
        return state_ + ' ' + zipCode_;
    return zipCode_;
}

void CEntry::Pack() {
    packedName_ = Join({&firstName_, &companyName_});
    packedPhone_ = Join({&homePhone_, &faxNumber_, &pagerNumber_, &mobilePhone_, &workPhone_});
    packedState_ = Join({&state_, &picture_});
    packedZip_ = Join({&zipCode_, &country_});
    packedEmail_ = Join({&emailAddress_, &homepage_});
}

void CEntry::Unpack() {
    SplitTwo(packedName_, firstName_, companyName_);
    SplitTwo(packedState_, state_, picture_);
    SplitTwo(packedZip_, zipCode_, country_);
    SplitTwo(packedEmail_, emailAddress_, homepage_);

    // Home, Fax, Pager and Mobile end at the next separator; Work takes the rest.
    std::string* const phones[] = {&homePhone_, &faxNumber_, &pagerNumber_, &mobilePhone_,
                                   &workPhone_};
    std::size_t from = 0;
    bool more = true;
    for (int i = 0; i < 5; ++i) {
        if (!more) {
            phones[i]->clear();
            continue;
        }
        const std::size_t at = i < 4 ? packedPhone_.find(kPartSeparator, from) : std::string::npos;
        if (at == std::string::npos) {
            phones[i]->assign(packedPhone_, from);
            more = false;
        } else {
            phones[i]->assign(packedPhone_, from, at - from);
            from = at + 1;
        }
    }
}
