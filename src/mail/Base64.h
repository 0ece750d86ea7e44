#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Base64 as attachments carry it: the RFC 2045 alphabet and padding, a CR LF after
// every 76 characters and always one more CR LF at the end (so a text that fills
// its last line exactly ends in an empty line, and no bytes at all give a lone
// CR LF).
std::string EncodeBase64Lines(std::string_view bytes);

// EncodeBase64Lines without its final CR LF, appended to out. Bytes cut into pieces
// of whole lines (multiples of kBase64LineBytes, the last piece any length) encode
// piece by piece: the pieces' texts joined, plus CR LF, are the whole text's.
void AppendBase64Lines(std::string_view bytes, std::string& out);
inline constexpr std::size_t kBase64LineBytes = 57;

// The exact length of EncodeBase64Lines for that many input bytes.
std::size_t EncodedBase64Size(std::size_t inputSize);
