#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Masks over 64 bytes at a time for the loader's passes over a whole file: bit i
// stands for byte i. Past-the-end bytes are never read; their bits are clear.
// Inline, as the loader asks for one every 64 bytes of a file.
namespace bytescan {

inline constexpr std::size_t kBlock = 64;

namespace detail {

template <typename Test> std::uint64_t SlowMask(const char* bytes, std::size_t size, Test test) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < size && i < kBlock; ++i) {
        if (test(static_cast<unsigned char>(bytes[i])))
            mask |= std::uint64_t(1) << i;
    }
    return mask;
}

} // namespace detail

// Bytes below 0x20: every delimiter of the data file, the part separator and CR.
inline std::uint64_t ControlMask(const char* bytes, std::size_t size) {
#if defined(__SSE2__)
    if (size >= kBlock) {
        const __m128i high3 = _mm_set1_epi8(static_cast<char>(0xE0));
        const __m128i zero = _mm_setzero_si128();
        std::uint64_t mask = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
            const __m128i control = _mm_cmpeq_epi8(_mm_and_si128(chunk, high3), zero);
            mask |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(control)) & 0xFFFFu) << (16 * i);
        }
        return mask;
    }
#endif
    return detail::SlowMask(bytes, size, [](unsigned char byte) { return byte < 0x20; });
}

// Bytes of 0x80 and above: everything that is not ASCII.
inline std::uint64_t HighMask(const char* bytes, std::size_t size) {
#if defined(__SSE2__)
    if (size >= kBlock) {
        std::uint64_t mask = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
            mask |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(chunk)) & 0xFFFFu) << (16 * i);
        }
        return mask;
    }
#endif
    return detail::SlowMask(bytes, size, [](unsigned char byte) { return byte >= 0x80; });
}

// Bytes equal to a, b or c, and bytes of 0x80 and above (as HighMask), from one
// load of the 64 bytes, for a pass that wants both.
inline void EqualAndHighMasks(const char* bytes, std::size_t size, char a, char b, char c,
                              std::uint64_t& equal, std::uint64_t& high) {
#if defined(__SSE2__)
    if (size >= kBlock) {
        const __m128i wantA = _mm_set1_epi8(a);
        const __m128i wantB = _mm_set1_epi8(b);
        const __m128i wantC = _mm_set1_epi8(c);
        equal = 0;
        high = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
            const __m128i hits = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(chunk, wantA), _mm_cmpeq_epi8(chunk, wantB)),
                _mm_cmpeq_epi8(chunk, wantC));
            equal |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(hits)) & 0xFFFFu) << (16 * i);
            high |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(chunk)) & 0xFFFFu) << (16 * i);
        }
        return;
    }
#endif
    equal = detail::SlowMask(bytes, size, [a, b, c](unsigned char byte) {
        return byte == static_cast<unsigned char>(a) || byte == static_cast<unsigned char>(b) ||
               byte == static_cast<unsigned char>(c);
    });
    high = HighMask(bytes, size);
}

} // namespace bytescan
