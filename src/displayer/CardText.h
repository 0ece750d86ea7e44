#pragma once

#include "DisplayContract.h"

#include <string>
#include <string_view>

namespace displayer {

inline constexpr std::string_view kSeparator = "\n---------------------------------";
inline constexpr std::string_view kNoteHeading = "\n---------------------------------\nNOTE:\n";
// Measured one letter wider than it is drawn, so the link area overhangs its text.
inline constexpr const char* kLinkMeasureText = "Visite the Homepage";
inline constexpr const char* kLinkText = "Visit the Homepage";

// A null text from the host counts as an empty one.
inline std::string_view TextOf(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

// Name, telephone numbers and address, one per line; the note comes later.
std::string BuildCardBody(const DisplayTexts& texts, const DisplayStyle& style);

} // namespace displayer
