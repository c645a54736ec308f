#include "ui/ai/ai_transfer_files.h"

#include "support/error_of.h"

#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// An endless stream that counts what was taken from it, as a file whose size was misreported
// (or that grows while it is read) would be.
class EndlessDevice : public QIODevice {
public:
    EndlessDevice() { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 taken = 0;

protected:
    qint64 readData(char* data, qint64 max) override {
        std::fill(data, data + max, 'x');
        taken += max;
        return max;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
};

TEST(AiTransferFilesTest, ABoundedReadTakesAtMostOneByteOverTheLimit) {
    EndlessDevice device;
    const QByteArray bytes = ai_transfer_files::readBounded(device, 4'000'000);
    EXPECT_EQ(bytes.size(), 4'000'001);
    EXPECT_LE(device.taken, 4'000'001 + 16 * 1024) << "no more than the device's own buffering";
}

TEST(AiTransferFilesTest, OnlyRegularFilesAreRead) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("odgovor.json");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(errorOf([&] { ai_transfer_files::readReply(fifo); }), "(other) not a regular file");
    EXPECT_EQ(errorOf([&] { ai_transfer_files::readReply(dir.path()); }), "(other) not a regular file");
}

}  // namespace
