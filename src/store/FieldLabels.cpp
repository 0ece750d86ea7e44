/*
 * Keeps one caption for each of the fifteen labels. The constructor copies every default in, and
 * FillDefaults puts a default back only where a label is empty, so a label the file already set
 * stays as it is.
 */
#include "store/FieldLabels.h"

namespace {

// Indexed by the Label enumerators, so its order must match the enum: index 3, "Work:", belongs to
// Work.
constexpr std::array<std::string_view, CFieldLabels::kCount> kDefaults = {
    "Company Name:", "First Name:", "Last Name:", "Work:",           "Home:",
    "Fax:",          "Pager:",      "Mobile:",    "Street Address:", "City:",
    "State:",        "Zip Code:",   "Country:",   "E-Mail Address:", "Homepage:"};

} // namespace

std::string_view CFieldLabels::Default(int label) {
    return kDefaults[std::size_t(label)];
}

CFieldLabels::CFieldLabels() {
    for (int i = 0; i < kCount; ++i)
        labels_[std::size_t(i)] = std::string(kDefaults[std::size_t(i)]);
}

void CFieldLabels::FillDefaults() {
    for (int i = 0; i < kCount; ++i) {
        if (labels_[std::size_t(i)].empty())
            labels_[std::size_t(i)] = std::string(kDefaults[std::size_t(i)]);
    }
}
