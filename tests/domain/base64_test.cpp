// The Base64 writer gives exactly Qt's standard Base64 with padding, for every length of tail
// and wherever the bytes start.
#include "domain/base64.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

QByteArray base64Written(const char* data, qsizetype size) {
    QByteArray out(base64Length(size) + 16, '#');
    const char* end = encodeBase64(data, size, out.data());
    EXPECT_EQ(out.mid(end - out.constData()), QByteArray(16, '#')) << "wrote past its length, size " << size;
    out.truncate(end - out.constData());
    return out;
}

TEST(Base64, SameAsStandardBase64) {
    QRandomGenerator rng(5);
    QByteArray bytes(70'000, Qt::Uninitialized);
    for (char& c : bytes) c = char(rng.generate());
    // Every byte value, so each of the 64 characters and both ends of every range show.
    for (int i = 0; i < 256; ++i) bytes[i] = char(i), bytes[300 + i] = char(255 - i);
    std::vector<qsizetype> sizes;
    for (qsizetype n = 0; n <= 100; ++n) sizes.push_back(n);
    for (const qsizetype n : {qsizetype(767), qsizetype(768), qsizetype(769), qsizetype(65'535), qsizetype(69'996)})
        sizes.push_back(n);
    for (const qsizetype offset : {0, 1, 2, 3}) {
        for (const qsizetype n : sizes) {
            const QByteArray in = bytes.mid(offset, n);
            EXPECT_EQ(base64Written(bytes.constData() + offset, n), in.toBase64()) << "size " << n << " offset " << offset;
        }
    }
    EXPECT_EQ(base64Length(0), 0);
    EXPECT_EQ(base64Length(4), 8);
}

}  // namespace
