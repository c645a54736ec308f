#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class QAudioSource;
class QIODevice;

// Stand-in for the system's waveaudio recording device, driven by the same commands (open, set
// format, record, stop, save, close), each returning 0 or an error number. It records 16-bit PCM
// from the default microphone into memory until stopped or until the length given to `record`;
// then, when asked to notify, it posts mciNotifyType() with lParam = its device number to the
// window. Every open gets a new device number, so a late notice of an earlier recording never
// names the device that is open now. Main thread only.
class WaveAudioDevice {
public:
    enum ErrorNumber : std::uint32_t {
        kNoError = 0,
        kDeviceNotOpen = 257,      // a command for a device that is not open
        kDeviceAlreadyOpen = 258,  // open while open
        kNoInputDevice = 259,      // no microphone
        kBadFormat = 260,          // the microphone cannot record this format
        kCannotRecord = 261,       // the microphone did not start
        kCannotSave = 262,         // the file could not be written
    };

    // Its notices reach notifyWindow as events of notifyType.
    WaveAudioDevice(QObject* notifyWindow, QEvent::Type notifyType);
    virtual ~WaveAudioDevice();
    WaveAudioDevice(const WaveAudioDevice&) = delete;
    WaveAudioDevice& operator=(const WaveAudioDevice&) = delete;

    virtual std::uint32_t open();
    virtual std::uint32_t setFormat(int samplesPerSecond, int channels, int bitsPerSample);
    virtual std::uint32_t record(std::int64_t toMs, bool notify);
    virtual std::uint32_t stop();
    // Writes a WAV file: our own 44-byte header and the samples recorded so far.
    virtual std::uint32_t save(const QString& path);
    virtual std::uint32_t close();

    // The number of the open device, 0 when none is open.
    std::uint64_t openDevice() const { return device_; }
    qint64 recordedBytes() const { return samples_.size(); }

    // The 44-byte header of a PCM WAV file with `dataBytes` of samples.
    static QByteArray waveHeader(const QAudioFormat& format, std::uint32_t dataBytes);

private:
    void readAvailable();
    void endBySelf();

    QObject* window_;
    QEvent::Type notifyType_;
    std::uint64_t device_ = 0;
    std::uint64_t lastDevice_ = 0;
    QAudioFormat format_;
    std::unique_ptr<QAudioSource> source_;
    QIODevice* input_ = nullptr;
    QByteArray samples_;
    qint64 limitBytes_ = 0;
    bool notify_ = false;
};
