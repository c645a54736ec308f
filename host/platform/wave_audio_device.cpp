/*
 * Records microphone sound into a memory buffer and writes it out as a WAV file. The usual order
 * is open, setFormat, record, stop, save, close; after open, each of these is refused while no
 * device is open. While a recording runs, Qt's readyRead signal moves samples into the buffer up
 * to a byte limit, and reaching it ends the recording through the same stop that a command uses.
 * The samples outlast stop, so save can follow it; close or the next open drops them.
 */
#include "platform/wave_audio_device.h"

#include "platform/whole_file.h"
#include "platform/window_messages.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QtEndian>

namespace {

// WAV numbers are little-endian whatever the machine's own order is.
void appendLittleEndian32(QByteArray& out, std::uint32_t value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendLittleEndian16(QByteArray& out, std::uint16_t value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

class QtWaveAudioDevice final : public WaveAudioDevice {
public:
    QtWaveAudioDevice(QObject* notifyWindow, QEvent::Type notifyType)
        : window_(notifyWindow), notifyType_(notifyType) {}
    ~QtWaveAudioDevice() override { close(); }

    std::uint32_t open() override;
    std::uint32_t setFormat(int samplesPerSecond, int channels, int bitsPerSample) override;
    std::uint32_t record(std::int64_t toMs, bool notify) override;
    std::uint32_t stop() override;
    std::uint32_t save(const QString& path) override;
    std::uint32_t close() override;
    std::uint64_t openDevice() const override { return device_; }
    qint64 recordedBytes() const override { return samples_.size(); }

private:
    void readAvailable();
    void endBySelf();

    QObject* window_;
    QEvent::Type notifyType_;
    std::uint64_t device_ = 0;
    // Survives close, so the devices opened here are numbered 1, 2, 3 and so on.
    std::uint64_t lastDevice_ = 0;
    QAudioFormat format_;
    std::unique_ptr<QAudioSource> source_;
    // Belongs to source_ and dies with it, so it is set to null wherever source_ is reset.
    QIODevice* input_ = nullptr;
    QByteArray samples_;
    qint64 limitBytes_ = 0;
    bool notify_ = false;
};

}  // namespace

std::unique_ptr<WaveAudioDevice> WaveAudioDevice::create(QObject* notifyWindow, QEvent::Type notifyType) {
    return std::make_unique<QtWaveAudioDevice>(notifyWindow, notifyType);
}

std::uint32_t QtWaveAudioDevice::open() {
    if (device_ != 0) return kDeviceAlreadyOpen;
    device_ = ++lastDevice_;
    samples_.clear();
    // The default format is invalid, so record and save answer kBadFormat until setFormat has
    // succeeded.
    format_ = QAudioFormat();
    return kNoError;
}

std::uint32_t QtWaveAudioDevice::setFormat(int samplesPerSecond, int channels, int bitsPerSample) {
    if (device_ == 0) return kDeviceNotOpen;
    if (bitsPerSample != 16 || channels < 1 || samplesPerSecond < 1) return kBadFormat;
    format_.setSampleRate(samplesPerSecond);
    format_.setChannelCount(channels);
    format_.setSampleFormat(QAudioFormat::Int16);
    return kNoError;
}

std::uint32_t QtWaveAudioDevice::record(std::int64_t toMs, bool notify) {
    if (device_ == 0) return kDeviceNotOpen;
    if (!format_.isValid()) return kBadFormat;
    // Qt does not follow the sound server's own default input everywhere: take its default,
    // else the first microphone it lists.
    QAudioDevice microphone = QMediaDevices::defaultAudioInput();
    if (microphone.isNull() && !QMediaDevices::audioInputs().isEmpty())
        microphone = QMediaDevices::audioInputs().first();
    if (microphone.isNull()) return kNoInputDevice;
    if (!microphone.isFormatSupported(format_)) return kBadFormat;
    // Qt wants microseconds: 1000 ms of 16000 Hz mono at 16 bits is 1,000,000 µs and gives 32,000
    // bytes. The limit applies to the whole buffer, including samples kept from an earlier record
    // since open.
    limitBytes_ = format_.bytesForDuration(toMs * 1000);
    notify_ = notify;
    source_ = std::make_unique<QAudioSource>(microphone, format_);
    input_ = source_->start();
    if (!input_ || source_->error() != QAudio::NoError) {
        source_.reset();
        input_ = nullptr;
        return kCannotRecord;
    }
    QObject::connect(input_, &QIODevice::readyRead, input_, [this] { readAvailable(); });
    QObject::connect(source_.get(), &QAudioSource::stateChanged, source_.get(), [this](QAudio::State state) {
        // The sound server ended the stream: the recording ends by itself.
        if (state == QAudio::StoppedState && source_ && source_->error() != QAudio::NoError) endBySelf();
    });
    return kNoError;
}

void QtWaveAudioDevice::readAvailable() {
    if (!input_) return;
    const QByteArray data = input_->readAll();
    // What goes past the limit is cut: with a limit of 32,000 bytes and 31,000 held, a block of
    // 2,000 adds 1,000 and ends the recording.
    const qint64 room = limitBytes_ - samples_.size();
    samples_.append(data.constData(), qsizetype(std::min<qint64>(room, data.size())));
    if (samples_.size() >= limitBytes_) endBySelf();
}

void QtWaveAudioDevice::endBySelf() {
    // Read first, because stop clears notify_. The device number survives stop and still names
    // this recording in the notice.
    const bool notify = notify_;
    stop();
    // Posted rather than sent, so the window gets it from the event loop and not in the middle of
    // this call.
    if (notify)
        QCoreApplication::postEvent(window_, new AppMessageEvent(notifyType_, 0, static_cast<qintptr>(device_)));
}

// Succeeds too when nothing is being recorded. The device stays open with its format and samples,
// as save needs them.
std::uint32_t QtWaveAudioDevice::stop() {
    if (device_ == 0) return kDeviceNotOpen;
    if (source_) {
        // Stopping changes the source's state; with the handlers cut first, it cannot lead back
        // into endBySelf during the teardown.
        QObject::disconnect(source_.get(), nullptr, nullptr, nullptr);
        if (input_) {
            QObject::disconnect(input_, nullptr, nullptr, nullptr);
            // Takes what arrived since the last readyRead, while the input still exists and within
            // the same limit.
            const QByteArray rest = input_->readAll();
            const qint64 room = limitBytes_ - samples_.size();
            if (room > 0) samples_.append(rest.constData(), qsizetype(std::min<qint64>(room, rest.size())));
        }
        source_->stop();
        source_.reset();
        input_ = nullptr;
    }
    notify_ = false;
    return kNoError;
}

std::uint32_t QtWaveAudioDevice::save(const QString& path) {
    if (device_ == 0) return kDeviceNotOpen;
    if (!format_.isValid()) return kBadFormat;
    QByteArray file = waveHeader(format_, std::uint32_t(samples_.size()));
    file.append(samples_);
    return writeWholeFile(path, file) ? kNoError : kCannotSave;
}

std::uint32_t QtWaveAudioDevice::close() {
    if (device_ == 0) return kDeviceNotOpen;
    stop();
    device_ = 0;
    samples_.clear();
    samples_.squeeze();
    return kNoError;
}

QByteArray WaveAudioDevice::waveHeader(const QAudioFormat& format, std::uint32_t dataBytes) {
    const std::uint16_t channels = std::uint16_t(format.channelCount());
    const std::uint16_t bits = std::uint16_t(format.bytesPerSample() * 8);
    const std::uint16_t blockAlign = std::uint16_t(format.bytesPerFrame());
    QByteArray header;
    header.reserve(44);
    header.append("RIFF", 4);
    // RIFF counts what follows its first eight bytes: the other 36 header bytes and the samples,
    // so 32,000 bytes of samples give 32,036.
    appendLittleEndian32(header, 36 + dataBytes);
    header.append("WAVEfmt ", 8);
    // Length of the format fields from the PCM mark to the bits per sample.
    appendLittleEndian32(header, 16);
    appendLittleEndian16(header, 1);  // PCM
    appendLittleEndian16(header, channels);
    appendLittleEndian32(header, std::uint32_t(format.sampleRate()));
    // Bytes per second: 16000 Hz with 2-byte frames makes 32,000.
    appendLittleEndian32(header, std::uint32_t(format.sampleRate()) * blockAlign);
    appendLittleEndian16(header, blockAlign);
    appendLittleEndian16(header, bits);
    header.append("data", 4);
    appendLittleEndian32(header, dataBytes);
    return header;
}
