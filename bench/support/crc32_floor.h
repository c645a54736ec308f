#pragma once

// The CRC-32 of the floors: whichever of zlib's and the program's own measures faster on this
// machine, so that no floor pays for a slower checksum than the code set beside it. The choice
// is made once, before anything is timed (call chooseFloorCrc32 from main).

#include "domain/crc32.h"

#include <QByteArray>
#include <QByteArrayView>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace bench {

using Crc32Function = std::uint32_t (*)(const char*, qsizetype);

inline std::uint32_t zlibCrc32(const char* data, qsizetype size) {
    return std::uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(data), size_t(size)));
}
inline std::uint32_t ownCrc32(const char* data, qsizetype size) { return crc32Of(data, size); }

struct Crc32Choice {
    Crc32Function function;
    const char* name;
    double gibPerSecond;       // of the one chosen
    double otherGibPerSecond;  // of the other
};

namespace detail {

// Seconds of one pass over `bytes`, whole and in 4 KiB pieces (the floors checksum both whole
// files and small media); `sum` takes the checksums, so the two functions can be compared.
inline double onePass(Crc32Function crc, const QByteArray& bytes, std::uint32_t& sum) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    sum = crc(bytes.constData(), bytes.size());
    for (qsizetype at = 0; at + 4096 <= bytes.size(); at += 4096) sum = sum * 31 + crc(bytes.constData() + at, 4096);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace detail

inline const Crc32Choice& chooseFloorCrc32() {
    static const Crc32Choice choice = [] {
        QByteArray bytes(8 << 20, Qt::Uninitialized);
        std::uint64_t x = 0x9E3779B97F4A7C15ull;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            bytes[i] = char(x);
        }
        // Odd lengths and offsets too: both must give the ZIP checksum of the same bytes.
        for (const qsizetype n : {qsizetype(0), qsizetype(1), qsizetype(255), qsizetype(4099), bytes.size() - 3})
            if (zlibCrc32(bytes.constData() + 3, n) != ownCrc32(bytes.constData() + 3, n))
                throw std::logic_error("the two CRC-32 functions disagree");
        // The fastest of alternating passes, so that both see the same load of the machine.
        double zlibSeconds = 1e9, ownSeconds = 1e9;
        for (int round = 0; round < 5; ++round) {
            std::uint32_t zlibSum = 0, ownSum = 0;
            zlibSeconds = std::min(zlibSeconds, detail::onePass(zlibCrc32, bytes, zlibSum));
            ownSeconds = std::min(ownSeconds, detail::onePass(ownCrc32, bytes, ownSum));
            if (zlibSum != ownSum) throw std::logic_error("the two CRC-32 functions disagree");
        }
        const double gib = 2.0 * double(bytes.size()) / double(1 << 30);
        if (ownSeconds <= zlibSeconds) return Crc32Choice{ownCrc32, "the program's own", gib / ownSeconds, gib / zlibSeconds};
        return Crc32Choice{zlibCrc32, "zlib's", gib / zlibSeconds, gib / ownSeconds};
    }();
    return choice;
}

// Chooses (once) and says which CRC-32 the floors use.
inline void announceFloorCrc32() {
    const Crc32Choice& c = chooseFloorCrc32();
    std::fprintf(stderr, "floor CRC-32: %s (%.1f GiB/s; the other %.1f GiB/s)\n", c.name, c.gibPerSecond,
                 c.otherGibPerSecond);
}

inline std::uint32_t floorCrc32(const char* data, qsizetype size) { return chooseFloorCrc32().function(data, size); }
inline std::uint32_t floorCrc32(QByteArrayView bytes) { return floorCrc32(bytes.data(), bytes.size()); }

}  // namespace bench
