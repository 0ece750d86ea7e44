#pragma once

#include "displayer/DisplayContract.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvtest {

// What the host would pass, as plain values with a sensible default for each.
struct CardInput {
    std::string firstName;
    std::string lastName;
    std::optional<std::string> fullName; // unset: first name, a blank, last name
    std::string companyName;
    std::string homePhone;
    std::string workPhone;
    std::string mobilePhone;
    std::string faxNumber;
    std::string pagerNumber;
    std::string streetAddress;
    std::string cityLine;
    std::string country;
    std::string emailAddress;
    std::string note;
    std::string homepage;
    std::string picture;
    std::string title = "Personal";

    DisplayColor textColor = 0x00102030;
    DisplayColor backgroundColor = 0x00E0F0FF;
    std::string fontFace = "Sans";
    DisplayColor linkColor = 0x00C00000;
    int maximized = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    std::string workLabel = "Work:";
    std::string homeLabel = "Home:";
    std::string faxLabel = "Fax:";
    std::string pagerLabel = "Pager:";
    std::string mobileLabel = "Mobile:";

    // Main window 640 x 480, name list right edge 210, group selector bottom 50, the
    // display 200 x 101 at (215, 52).
    DisplayLayout layout{{0, 0, 640, 480},
                         {10, 60, 210, 470},
                         {10, 20, 210, 50},
                         {0, 0, 200, 101},
                         {215, 52, 415, 153}};
};

// The records of one call. Every text is a heap block of exactly its own length, so
// that a read past its end is caught by AddressSanitizer.
class CardRecords {
public:
    explicit CardRecords(const CardInput& input);

    DisplayTexts texts{};
    DisplayStyle style{};
    DisplayLayout layout{};

private:
    const char* Keep(const std::string& text);

    std::vector<std::unique_ptr<char[]>> storage_;
};

} // namespace orvtest
