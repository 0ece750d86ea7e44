#pragma once

#include "displayer/DisplayContract.h"

#include <string>
#include <vector>

namespace orvtest {

// What the probe displayer was handed on its last call, and what it is to do on the
// next: the test reads and writes this through the library's ProbeState export.
struct ProbeState {
    // Seen
    int calls = 0;
    std::vector<std::string> texts; // the 17 texts in record order, "<null>" for none
    DisplayStyle style{};
    std::string fontFace;
    std::vector<std::string> labels; // Work, Home, Fax, Pager, Mobile
    DisplayLayout layout{};

    // To do
    bool move = false;
    DisplayRect moveTo{};
    std::vector<std::string> alerts;
    DisplayResult result{};
};

using ProbeStateFunction = ProbeState* (*)();
inline constexpr const char* kProbeStateSymbol = "ProbeState";

} // namespace orvtest
