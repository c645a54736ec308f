/*
 * Encodes bytes as Base64 into the caller's buffer, with vector instructions where an x86
 * processor has SSSE3 and with a lookup table elsewhere. The vector loop hands its remainder to
 * the scalar routine, which alone writes padding. The buffer must hold base64Length(size)
 * characters, as no bounds are checked.
 */
#include "domain/base64.h"

#include "domain/vector_state.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SKRIB_BASE64_SSSE3 1
#endif

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit group.
struct Base64PairTable {
    // Filled at compile time, so that three bytes cost two lookups and not four.
    std::array<char, 2 * 4096> chars{};
    constexpr Base64PairTable() {
        for (int i = 0; i < 4096; ++i) {
            chars[2 * i] = kBase64Alphabet[i >> 6];
            chars[2 * i + 1] = kBase64Alphabet[i & 63];
        }
    }
};
constexpr Base64PairTable kBase64Pairs;

char* base64Scalar(const unsigned char* p, qsizetype size, char* out) {
    const unsigned char* const end = p + size / 3 * 3;
    for (; p < end; p += 3) {
        // The bytes 4D 61 6E split into 4D6 and 16E, which give "TW" and "Fu".
        const std::uint32_t group = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        std::memcpy(out, &kBase64Pairs.chars[2 * (group >> 12)], 2);
        std::memcpy(out + 2, &kBase64Pairs.chars[2 * (group & 0xFFF)], 2);
        out += 4;
    }
    const qsizetype rest = size % 3;
    if (rest) {
        // Absent bytes count as zero bits and are not read: a lone 4D becomes "TQ==".
        const std::uint32_t group = (std::uint32_t(p[0]) << 16) | (rest == 2 ? std::uint32_t(p[1]) << 8 : 0);
        out[0] = kBase64Alphabet[group >> 18];
        out[1] = kBase64Alphabet[(group >> 12) & 63];
        out[2] = rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=';
        out[3] = '=';
        out += 4;
    }
    return out;
}

#ifdef SKRIB_BASE64_SSSE3
// Twelve bytes at a time: each three-byte group spread over four bytes of six bits, then every
// six-bit value moved to its character by the offset of its range (A-Z, a-z, 0-9, +, /).
__attribute__((target("ssse3"))) char* base64Ssse3(const unsigned char* p, qsizetype size, char* out) {
    // Arguments run from the highest byte down. Each group b0 b1 b2 becomes b1 b0 b2 b1 in memory,
    // so that each 16-bit half holds two whole six-bit values.
    const __m128i spread = _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1);
    const __m128i offsets = _mm_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
    // Sixteen bytes are read for every twelve used, so the loop stops while that many remain.
    while (size >= 16) {
        __m128i in = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), spread);
        // The multiplications stand in for shifts that differ between the 16-bit halves: right by
        // 10 and 6 here, left by 4 and 8 below.
        const __m128i high = _mm_mulhi_epu16(_mm_and_si128(in, _mm_set1_epi32(0x0FC0FC00)), _mm_set1_epi32(0x04000040));
        const __m128i low = _mm_mullo_epi16(_mm_and_si128(in, _mm_set1_epi32(0x003F03F0)), _mm_set1_epi32(0x01000010));
        const __m128i sixes = _mm_or_si128(high, low);
        // Turns each value into an index to `offsets`: 0 to 25 give 0, 26 to 51 give 1, 52 to 61
        // give 2 to 11, 62 gives 12 and 63 gives 13. So 26 gets 71 added and becomes 97, "a".
        __m128i range = _mm_subs_epu8(sixes, _mm_set1_epi8(51));
        range = _mm_sub_epi8(range, _mm_cmpgt_epi8(sixes, _mm_set1_epi8(25)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi8(sixes, _mm_shuffle_epi8(offsets, range)));
        p += 12;
        size -= 12;
        out += 16;
    }
    return base64Scalar(p, size, out);
}

bool base64HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

}  // namespace

char* encodeBase64(const char* data, qsizetype size, char* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
#ifdef SKRIB_BASE64_SSSE3
    // base64Ssse3 is compiled for SSSE3 whatever the build's target, so it may run only after this
    // test.
    if (base64HasSsse3()) {
        clearUpperVectorState();
        return base64Ssse3(p, size, out);
    }
#endif
    return base64Scalar(p, size, out);
}
