/*
 * Computes a CRC-32 in up to two stages that hand on the running value. From 256 bytes up, on a
 * processor with the needed instructions, crc32Of() folds the largest multiple of 16 bytes and
 * leaves at most 15 to zlib; otherwise zlib takes everything. Folding works on the inverted value
 * and zlib on the plain one, so the value is inverted on the way in and out.
 */
#include "domain/crc32.h"

#include "domain/vector_state.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#define SKRIB_CRC32_CLMUL 1
#endif

namespace {

std::uint32_t crc32Zlib(const unsigned char* p, qsizetype size, std::uint32_t crc) {
    // crc32_z takes a size_t length, so blocks over 4 GiB need no splitting.
    return std::uint32_t(crc32_z(crc, p, size_t(size)));
}

#ifdef SKRIB_CRC32_CLMUL
// Folding with carry-less multiplication (the method of Intel's paper on CRC computation with
// PCLMULQDQ): four 16-byte lanes are folded forward 64 bytes at a time, then into one lane, which
// is reduced to 32 bits by Barrett reduction. Constants of the bit-reflected polynomial 0x04C11DB7.
__attribute__((target("pclmul,sse4.1"))) inline __m128i crc32Fold16(__m128i x, __m128i next, __m128i k) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), next), _mm_clmulepi64_si128(x, k, 0x00));
}

// `size` is at least 64 and a multiple of 16; `crc` is the inverted running value.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t crc32Fold(const unsigned char* p, qsizetype size,
                                                                 std::uint32_t crc) {
    // k1k2 carries a lane 64 bytes forward, k3k4 carries it 16.
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const auto load = [](const unsigned char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };

    // The running value enters through the first four bytes, which is how a checksum continues
    // from an earlier block.
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(crc)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    p += 64;
    size -= 64;
    // Of 288 bytes, 224 remain after the first load: three rounds take 192, and two single folds
    // below take the last 32.
    while (size >= 64) {
        const __m128i x5 = _mm_clmulepi64_si128(x1, k1k2, 0x00), x6 = _mm_clmulepi64_si128(x2, k1k2, 0x00);
        const __m128i x7 = _mm_clmulepi64_si128(x3, k1k2, 0x00), x8 = _mm_clmulepi64_si128(x4, k1k2, 0x00);
        x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, k1k2, 0x11), x5), load(p));
        x2 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x2, k1k2, 0x11), x6), load(p + 16));
        x3 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x3, k1k2, 0x11), x7), load(p + 32));
        x4 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x4, k1k2, 0x11), x8), load(p + 48));
        p += 64;
        size -= 64;
    }
    // The lanes merge in data order, x1 holding the earliest bytes.
    x1 = crc32Fold16(x1, x2, k3k4);
    x1 = crc32Fold16(x1, x3, k3k4);
    x1 = crc32Fold16(x1, x4, k3k4);
    for (; size >= 16; p += 16, size -= 16) x1 = crc32Fold16(x1, load(p), k3k4);

    // 128 bits to 64, then Barrett reduction to 32.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x2 = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), x2);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, low32), poly, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    // The remainder lies in the second 32-bit element, still inverted.
    return std::uint32_t(_mm_extract_epi32(x1, 1));
}

bool crc32HasClmul() {
    // Both are required: crc32Fold() is compiled for them and would stop with an illegal
    // instruction elsewhere. The answer is looked up once.
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}
#endif

}  // namespace

std::uint32_t crc32Of(const char* data, qsizetype size, std::uint32_t crc) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
#ifdef SKRIB_CRC32_CLMUL
    if (size >= 256 && crc32HasClmul()) {
        clearUpperVectorState();
        // Rounds down to a multiple of 16: 300 gives 288, leaving 12 for zlib.
        const qsizetype folded = size & ~qsizetype(15);
        crc = ~crc32Fold(p, folded, ~crc);
        p += folded;
        size -= folded;
    }
#endif
    return crc32Zlib(p, size, crc);
}
