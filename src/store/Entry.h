#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// One contact: 23 byte strings exactly as the data file holds them.
//
// The texts lie back to back in one block that never changes, each followed by a
// NUL. An entry read from a file shares the block the file was read into, so
// neither loading nor copying an entry copies its texts; setting a text gives the
// entry a block of its own. Blocks are shared between threads read-only.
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
    // The five packed texts, in the order of a stored record.
    enum class Packed { Name, Phone, State, Zip, Email };
    static constexpr int kPackedCount = 5;
    static constexpr int kTextCount = kFieldCount + kPackedCount;

    static constexpr std::string_view kPlaceholderName = "{ EMPTY }";
    static constexpr char kPartSeparator = '\x05';

    using Block = std::shared_ptr<const char[]>;
    // Where one text lies in a block; offsets fit 32 bits, so a block stays under 4 GiB.
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    // Fields first, in Field order, then the packed texts in Packed order.
    using Spans = std::array<Span, kTextCount>;
    static constexpr std::size_t kMaxBlockSize = UINT32_MAX;

    CEntry();
    CEntry(const CEntry&) = default;
    CEntry& operator=(const CEntry&) = default;
    // A moved-from entry is empty, never without a block.
    CEntry(CEntry&& other) noexcept;
    CEntry& operator=(CEntry&& other) noexcept;

    std::string_view Get(Field field) const { return Text(int(field)); }
    // The same text, NUL-terminated.
    const char* CStr(Field field) const { return Get(field).data(); }
    void Set(Field field, std::string_view value);

    std::string GetGroupName() const { return Copy(Field::GroupName); }
    std::string GetFirstName() const { return Copy(Field::FirstName); }
    std::string GetLastName() const { return Copy(Field::LastName); }
    std::string GetHomePhone() const { return Copy(Field::HomePhone); }
    std::string GetStreetAddress() const { return Copy(Field::StreetAddress); }
    std::string GetCity() const { return Copy(Field::City); }
    std::string GetState() const { return Copy(Field::State); }
    std::string GetZipCode() const { return Copy(Field::ZipCode); }
    std::string GetCountry() const { return Copy(Field::Country); }
    std::string GetPicture() const { return Copy(Field::Picture); }
    std::string GetNote() const { return Copy(Field::Note); }
    std::string GetEmailAddress() const { return Copy(Field::EmailAddress); }
    std::string GetHomepage() const { return Copy(Field::Homepage); }
    std::string GetFaxNumber() const { return Copy(Field::FaxNumber); }
    std::string GetPagerNumber() const { return Copy(Field::PagerNumber); }
    std::string GetMobilePhone() const { return Copy(Field::MobilePhone); }
    std::string GetCompanyName() const { return Copy(Field::CompanyName); }
    std::string GetWorkPhone() const { return Copy(Field::WorkPhone); }

    void SetGroupName(std::string_view v) { Set(Field::GroupName, v); }
    void SetFirstName(std::string_view v) { Set(Field::FirstName, v); }
    void SetLastName(std::string_view v) { Set(Field::LastName, v); }
    void SetHomePhone(std::string_view v) { Set(Field::HomePhone, v); }
    void SetStreetAddress(std::string_view v) { Set(Field::StreetAddress, v); }
    void SetCity(std::string_view v) { Set(Field::City, v); }
    void SetState(std::string_view v) { Set(Field::State, v); }
    void SetZipCode(std::string_view v) { Set(Field::ZipCode, v); }
    void SetCountry(std::string_view v) { Set(Field::Country, v); }
    void SetPicture(std::string_view v) { Set(Field::Picture, v); }
    void SetNote(std::string_view v) { Set(Field::Note, v); }
    void SetEmailAddress(std::string_view v) { Set(Field::EmailAddress, v); }
    void SetHomepage(std::string_view v) { Set(Field::Homepage, v); }
    void SetFaxNumber(std::string_view v) { Set(Field::FaxNumber, v); }
    void SetPagerNumber(std::string_view v) { Set(Field::PagerNumber, v); }
    void SetMobilePhone(std::string_view v) { Set(Field::MobilePhone, v); }
    void SetCompanyName(std::string_view v) { Set(Field::CompanyName, v); }
    void SetWorkPhone(std::string_view v) { Set(Field::WorkPhone, v); }

    // Empties the seventeen visible fields; Group Name and the packed texts stay.
    void Clear();

    std::string GetFullName() const;
    std::string GetListName() const;
    std::string GetCityStateZip() const;

    bool IsNameless() const {
        return Get(Field::FirstName).empty() && Get(Field::CompanyName).empty();
    }
    // The entry that marks an empty group: First Name "{ EMPTY }" and nothing else
    // (Group Name aside). One the user has typed details into is a real entry, so
    // that adding another entry never replaces it and its details are never lost.
    bool IsPlaceholder() const;

    std::string_view GetPacked(Packed which) const { return Text(kFieldCount + int(which)); }
    void SetPacked(Packed which, std::string_view value);

    void Pack();
    void Unpack();

    // Takes all 23 texts as slices of block. Every span must lie inside the block
    // with a NUL right after it.
    void Adopt(Block block, const Spans& spans);

    // Equal texts; where they are stored does not matter.
    bool operator==(const CEntry& other) const;

private:
    using Texts = std::array<std::string_view, kTextCount>;

    std::string_view Text(int index) const {
        return {block_.get() + spans_[std::size_t(index)].offset, spans_[std::size_t(index)].size};
    }
    std::string Copy(Field field) const { return std::string(Get(field)); }
    Texts AllTexts() const;
    // Gives the entry a block of its own holding texts; they may lie in the old one.
    void Rebuild(const Texts& texts);

    Block block_;
    Spans spans_{};
};
