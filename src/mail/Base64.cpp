/*
 * Encodes bytes as line-broken Base64. AppendBase64Lines writes straight into out, which is sized
 * beforehand from EncodedBase64Size. EncodeBase64Lines adds the closing CR LF. A line break
 * follows every kGroupsPerLine groups of four characters.
 */
#include "mail/Base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kGroupsPerLine = kBase64LineBytes / 3; // 76 characters

} // namespace

std::size_t EncodedBase64Size(std::size_t inputSize) {
    // Every started 3-byte group gives 4 characters, plus a CR LF per full 76-character line and
    // the final CR LF. For example, 58 bytes give 80 characters, one break and the closing pair:
    // 84.
    const std::size_t chars = (inputSize + 2) / 3 * 4;
    return chars + 2 * (chars / 76) + 2;
}

void AppendBase64Lines(std::string_view bytes, std::string& out) {
    const std::size_t start = out.size();
    // The final CR LF is left to EncodeBase64Lines. Output is written through a raw pointer, so
    // the string must be long enough before the loop starts.
    out.resize(start + EncodedBase64Size(bytes.size()) - 2);
    char* put = out.data() + start;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    std::size_t groupsOnLine = 0;
    while (left >= 3) {
        const unsigned word = unsigned(in[0]) << 16 | unsigned(in[1]) << 8 | in[2];
        *put++ = kAlphabet[word >> 18 & 63];
        *put++ = kAlphabet[word >> 12 & 63];
        *put++ = kAlphabet[word >> 6 & 63];
        *put++ = kAlphabet[word & 63];
        in += 3;
        left -= 3;
        if (++groupsOnLine == kGroupsPerLine) {
            *put++ = '\r';
            *put++ = '\n';
            groupsOnLine = 0;
        }
    }
    if (left > 0) {
        const unsigned word = unsigned(in[0]) << 16 | (left == 2 ? unsigned(in[1]) << 8 : 0u);
        *put++ = kAlphabet[word >> 18 & 63];
        *put++ = kAlphabet[word >> 12 & 63];
        *put++ = left == 2 ? kAlphabet[word >> 6 & 63] : '=';
        *put++ = '=';
        // A padded group can fill its line like any other; the sizes count on it.
        if (++groupsOnLine == kGroupsPerLine) {
            *put++ = '\r';
            *put++ = '\n';
        }
    }
    out.resize(std::size_t(put - out.data()));
}

std::string EncodeBase64Lines(std::string_view bytes) {
    std::string out;
    out.reserve(EncodedBase64Size(bytes.size()));
    AppendBase64Lines(bytes, out);
    out += "\r\n";
    return out;
}
