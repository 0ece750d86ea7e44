#include "store/Scramble.h"

void Scramble(std::string& text, int shift) {
    // Same result as raising a negative shift by a multiple of 95, without overflow.
    shift %= 95;
    if (shift < 0)
        shift += 95;
    for (char& ch : text) {
        const int c = static_cast<unsigned char>(ch);
        if (c >= 32 && c <= 126)
            ch = char(32 + (c - 32 + shift) % 95);
    }
}
