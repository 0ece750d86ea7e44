#pragma once

#include <string>

// The shift with which the password is scrambled for storing; reading uses it negated.
// Files already written depend on it, so it never changes.
inline constexpr int kPasswordShift = 7;

// Rotates the printable characters (32 to 126) of text by shift places; others stay.
void Scramble(std::string& text, int shift);
