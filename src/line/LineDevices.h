#pragma once

#include <string>
#include <vector>

namespace orvline {

// The serial devices that are taken for modems: the configured one when a path is
// given (and it exists), else every ttyACM<n> and then every ttyUSB<n> in folder,
// each kind in number order.
std::vector<std::string> FindModemDevices(const std::string& configured, const std::string& folder);

// Whether a modem can dial the text: digits, the dial modifiers and the usual
// separators, nothing that could end the command or start another.
bool IsDialable(const std::string& dial);

} // namespace orvline
