/*
 * Checks the WAV header bytes, the result codes of commands sent in the wrong state, and a real
 * recording that ends at its time limit. The first two tests need no sound server; the live one
 * skips without it. There the order is open, set the format, record, wait for the notice, save,
 * close, and the notice reaches the window's event handler.
 */
#include "platform/wave_audio_device.h"
#include "platform/window_messages.h"
#include "media_channel_fixture.h"
#include "support/audio_tools.h"
#include "support/pulse_audio_server.h"

#include <QAudioFormat>
#include <QFileInfo>

namespace {

TEST(WaveHeader, IsTheFortyFourBytesOfPcmWav) {
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    const QByteArray header = WaveAudioDevice::waveHeader(format, 32000);
    // Sizes are little-endian: 32,000 data bytes are 0x7d00, written 007d0000, and the RIFF size
    // is 36 more, 32,036 or 0x7d24, written 247d0000. The byte rate is 16000 × 1 channel × 2
    // bytes, again 32,000.
    const QByteArray expected = QByteArray::fromHex(
        "52494646" "247d0000" "57415645" "666d7420" "10000000" "0100" "0100" "803e0000" "007d0000" "0200" "1000"
        "64617461" "007d0000");
    EXPECT_EQ(header.toHex(), expected.toHex());
}

TEST(WaveAudioDevice, CommandsOfAClosedDeviceFail) {
    WindowStandIn window;
    const auto device = WaveAudioDevice::create(&window, window_message::mciNotifyType());
    EXPECT_EQ(device->stop(), 257u);
    EXPECT_EQ(device->close(), 257u);
    EXPECT_EQ(device->save("/nonexistent/x.wav"), 257u);
    EXPECT_EQ(device->openDevice(), 0u);
    ASSERT_EQ(device->open(), 0u);
    EXPECT_EQ(device->open(), 258u);
    EXPECT_EQ(device->setFormat(16000, 1, 8), 260u);
    // The refused second open above used up no number: the device is still 1.
    EXPECT_EQ(device->openDevice(), 1u);
    ASSERT_EQ(device->close(), 0u);
    ASSERT_EQ(device->open(), 0u);
    EXPECT_EQ(device->openDevice(), 2u);  // a new number for every open
}

class WaveAudioDeviceLiveTest : public MediaChannelFixture {
protected:
    void SetUp() override {
        QString reason;
        // The skip returns from here, so the base fixture is not set up without a server.
        if (!pulse_audio::ensureStarted(&reason)) GTEST_SKIP() << "No sound server: " << reason.toStdString();
        MediaChannelFixture::SetUp();
    }
};

TEST_F(WaveAudioDeviceLiveTest, StopsByItselfAtTheLimitAndNamesItsDevice) {
    std::vector<qintptr> notices;
    window_.handler = [&](QEvent* event) {
        if (event->type() != window_message::mciNotifyType()) return false;
        notices.push_back(static_cast<AppMessageEvent*>(event)->lParam);
        return true;
    };
    const auto device = WaveAudioDevice::create(&window_, window_message::mciNotifyType());
    ASSERT_EQ(device->open(), 0u);
    ASSERT_EQ(device->setFormat(16000, 1, 16), 0u);
    ASSERT_EQ(device->record(500, true), 0u);
    ASSERT_TRUE(pumpUntil([&] { return !notices.empty(); }, 15000));
    // One notice only, and its lParam is the device number of this first open.
    EXPECT_EQ(notices, std::vector<qintptr>{1});
    EXPECT_EQ(device->recordedBytes(), 16'000);  // exactly 500 ms of 32,000 bytes a second
    const QString path = tmp_.filePath("limit.wav");
    ASSERT_TRUE(audio_tools::writeFile(path, {}));
    ASSERT_EQ(device->save(path), 0u);
    // The 16,000 recorded bytes behind a 44-byte header.
    EXPECT_EQ(QFileInfo(path).size(), 16'044);
    EXPECT_EQ(audio_tools::soxInfo(path, "-r"), "16000");
    ASSERT_EQ(device->close(), 0u);
}

}  // namespace
