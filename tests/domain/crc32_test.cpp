// The CRC-32 gives zlib's results for every length and start, and continues a running value.
#include "domain/crc32.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <zlib.h>

#include <gtest/gtest.h>

namespace {

// The reference value. A crc of 0 starts a new checksum, and another value continues from an
// earlier result.
std::uint32_t zlibCrc(const char* p, qsizetype n, std::uint32_t crc = 0) {
    return std::uint32_t(crc32_z(crc, reinterpret_cast<const Bytef*>(p), size_t(n)));
}

TEST(Crc32, SameAsZlib) {
    // A fixed seed keeps the bytes the same on every run.
    QRandomGenerator rng(3);
    QByteArray bytes(300'000, Qt::Uninitialized);
    for (char& c : bytes) c = char(rng.generate());
    std::vector<qsizetype> sizes;
    for (qsizetype n = 0; n <= 600; ++n) sizes.push_back(n);
    // The largest size plus the largest offset is 299,998, which stays inside the 300,000 bytes.
    for (const qsizetype n : {qsizetype(4095), qsizetype(4096), qsizetype(65'537), qsizetype(299'990)}) sizes.push_back(n);
    // Different offsets change the alignment of the first byte.
    for (const qsizetype offset : {0, 1, 7, 8}) {
        for (const qsizetype n : sizes)
            ASSERT_EQ(crc32Of(bytes.constData() + offset, n), zlibCrc(bytes.constData() + offset, n)) << n << " at " << offset;
    }
    // Every byte value in every lane, and all bits set.
    QByteArray ramp(1024, Qt::Uninitialized);
    // 7 is odd, so 256 steps reach every byte value once.
    for (int i = 0; i < ramp.size(); ++i) ramp[i] = char(i * 7);
    EXPECT_EQ(crc32Of(ramp.constData(), ramp.size()), zlibCrc(ramp.constData(), ramp.size()));
    const QByteArray ones(1000, char(0xFF));
    EXPECT_EQ(crc32Of(ones.constData(), ones.size()), zlibCrc(ones.constData(), ones.size()));
}

TEST(Crc32, ContinuesARunningValue) {
    QByteArray bytes(10'000, Qt::Uninitialized);
    // The shifted term keeps successive blocks of 256 bytes from being equal.
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 31 + (i >> 5));
    // A split at 0 makes the first part empty, which must leave the starting value unchanged.
    for (const qsizetype split : {0, 1, 63, 64, 300, 5000, 9999}) {
        const std::uint32_t first = crc32Of(bytes.constData(), split);
        EXPECT_EQ(crc32Of(bytes.constData() + split, bytes.size() - split, first), zlibCrc(bytes.constData(), bytes.size()))
            << split;
    }
    EXPECT_EQ(crc32Of(bytes.constData(), 1000, 0x12345678u), zlibCrc(bytes.constData(), 1000, 0x12345678u));
}

}  // namespace
