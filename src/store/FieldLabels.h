#pragma once

#include <array>
#include <string>
#include <string_view>

// The fifteen captions under which the fields are shown. They belong to the data
// file (its trailer), not to the entries.
class CFieldLabels {
public:
    enum Label {
        CompanyName,
        FirstName,
        LastName,
        Work,
        Home,
        Fax,
        Pager,
        Mobile,
        StreetAddress,
        City,
        State,
        ZipCode,
        Country,
        EmailAddress,
        Homepage,
    };
    static constexpr int kCount = 15;

    static std::string_view Default(int label);

    // All labels at their defaults.
    CFieldLabels();

    const std::string& Get(int label) const { return labels_[std::size_t(label)]; }
    void Set(int label, std::string text) { labels_[std::size_t(label)] = std::move(text); }
    std::string& operator[](int label) { return labels_[std::size_t(label)]; }
    // Gives every empty label its default.
    void FillDefaults();

    bool operator==(const CFieldLabels&) const = default;

private:
    std::array<std::string, kCount> labels_;
};
