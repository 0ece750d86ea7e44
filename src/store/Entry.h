#pragma once

#include <array>
#include <string>
#include <string_view>

// One contact. Every field is a byte string exactly as the data file holds it.
class CEntry {
public:
    // The fields a user sees, plus Group Name; the packed texts are storage only.
    enum class Field {
        GroupName,
        FirstName,
        LastName,
        HomePhone,
        StreetAddress,
        City,
        State,
        ZipCode,
        Country,
        Picture,
        Note,
        EmailAddress,
        Homepage,
        FaxNumber,
        PagerNumber,
        MobilePhone,
        CompanyName,
        WorkPhone,
    };
    static constexpr int kFieldCount = 18;

    static constexpr std::string_view kPlaceholderName = "{ EMPTY }";
    static constexpr char kPartSeparator = '\x05';

    const std::string& Get(Field field) const;
    void Set(Field field, std::string value);
    // The field itself, for filling it in place.
    std::string& Text(Field field);

    std::string GetGroupName() const { return groupName_; }
    std::string GetFirstName() const { return firstName_; }
    std::string GetLastName() const { return lastName_; }
    std::string GetHomePhone() const { return homePhone_; }
    std::string GetStreetAddress() const { return streetAddress_; }
    std::string GetCity() const { return city_; }
    std::string GetState() const { return state_; }
    std::string GetZipCode() const { return zipCode_; }
    std::string GetCountry() const { return country_; }
    std::string GetPicture() const { return picture_; }
    std::string GetNote() const { return note_; }
    std::string GetEmailAddress() const { return emailAddress_; }
    std::string GetHomepage() const { return homepage_; }
    std::string GetFaxNumber() const { return faxNumber_; }
    std::string GetPagerNumber() const { return pagerNumber_; }
    std::string GetMobilePhone() const { return mobilePhone_; }
    std::string GetCompanyName() const { return companyName_; }
    std::string GetWorkPhone() const { return workPhone_; }

    void SetGroupName(std::string v) { groupName_ = std::move(v); }
    void SetFirstName(std::string v) { firstName_ = std::move(v); }
    void SetLastName(std::string v) { lastName_ = std::move(v); }
    void SetHomePhone(std::string v) { homePhone_ = std::move(v); }
    void SetStreetAddress(std::string v) { streetAddress_ = std::move(v); }
    void SetCity(std::string v) { city_ = std::move(v); }
    void SetState(std::string v) { state_ = std::move(v); }
    void SetZipCode(std::string v) { zipCode_ = std::move(v); }
    void SetCountry(std::string v) { country_ = std::move(v); }
    void SetPicture(std::string v) { picture_ = std::move(v); }
    void SetNote(std::string v) { note_ = std::move(v); }
    void SetEmailAddress(std::string v) { emailAddress_ = std::move(v); }
    void SetHomepage(std::string v) { homepage_ = std::move(v); }
    void SetFaxNumber(std::string v) { faxNumber_ = std::move(v); }
    void SetPagerNumber(std::string v) { pagerNumber_ = std::move(v); }
    void SetMobilePhone(std::string v) { mobilePhone_ = std::move(v); }
    void SetCompanyName(std::string v) { companyName_ = std::move(v); }
    void SetWorkPhone(std::string v) { workPhone_ = std::move(v); }

    // Empties the seventeen visible fields; Group Name and the packed texts stay.
    void Clear();

    std::string GetFullName() const;
    std::string GetListName() const;
    std::string GetCityStateZip() const;

    bool IsNameless() const { return firstName_.empty() && companyName_.empty(); }
    bool IsPlaceholder() const { return firstName_ == kPlaceholderName; }

    // The five packed texts, in the order of a stored record.
    enum class Packed { Name, Phone, State, Zip, Email };
    const std::string& GetPacked(Packed which) const;
    void SetPacked(Packed which, std::string value);

    void Pack();
    void Unpack();

    bool operator==(const CEntry&) const = default;

private:
    std::string& PackedText(Packed which);

    // Declared in the order of the record.
    std::string groupName_;
    std::string firstName_;
    std::string lastName_;
    std::string homePhone_;
    std::string streetAddress_;
    std::string city_;
    std::string state_;
    std::string zipCode_;
    std::string country_;
    std::string picture_;
    std::string packedEmail_;
    std::string note_;
    std::string packedZip_;
    std::string packedState_;
    std::string emailAddress_;
    std::string homepage_;
    std::string faxNumber_;
    std::string pagerNumber_;
    std::string mobilePhone_;
    std::string packedPhone_;
    std::string companyName_;
    std::string workPhone_;
    std::string packedName_;
};
