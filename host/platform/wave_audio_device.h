#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

// Stand-in for the system's waveaudio recording device, driven by the same commands (open, set
// format, record, stop, save, close), each returning 0 or an error number. It records 16-bit PCM
// from the default microphone into memory until stopped or until the length given to `record`;
// then, when asked to notify, it posts the notice type it was made with, lParam = its device number, to the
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
    static std::unique_ptr<WaveAudioDevice> create(QObject* notifyWindow, QEvent::Type notifyType);
    WaveAudioDevice() = default;
    virtual ~WaveAudioDevice() = default;
    WaveAudioDevice(const WaveAudioDevice&) = delete;
    WaveAudioDevice& operator=(const WaveAudioDevice&) = delete;

    virtual std::uint32_t open() = 0;
    virtual std::uint32_t setFormat(int samplesPerSecond, int channels, int bitsPerSample) = 0;
    virtual std::uint32_t record(std::int64_t toMs, bool notify) = 0;
    virtual std::uint32_t stop() = 0;
    // Writes a WAV file: our own 44-byte header and the samples recorded so far.
    virtual std::uint32_t save(const QString& path) = 0;
    virtual std::uint32_t close() = 0;

    // The number of the open device, 0 when none is open.
    virtual std::uint64_t openDevice() const = 0;
    virtual qint64 recordedBytes() const = 0;

    // The 44-byte header of a PCM WAV file with `dataBytes` of samples.
    static QByteArray waveHeader(const QAudioFormat& format, std::uint32_t dataBytes);
};
