#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Base64 as attachments carry it: the RFC 2045 alphabet and padding, a CR LF after
// every 76 characters and always one more CR LF at the end (so a text that fills
// its last line exactly ends in an empty line, and no bytes at all give a lone
// CR LF).
std::string EncodeBase64Lines(std::string_view bytes);

// The exact length of EncodeBase64Lines for that many input bytes.
std::size_t EncodedBase64Size(std::size_t inputSize);
