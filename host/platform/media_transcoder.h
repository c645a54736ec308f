#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>

// Reading audio properties and re-encoding a selection to AAC in an M4A file, with FFmpeg's
// libraries. The clip is read from memory with the one demuxer its container names; no file,
// address or other protocol can be opened by what the bytes hold.
namespace media_transcoder {

enum class Container { Wav, Mp3, Mp4 };

struct AudioProperties {
    std::int64_t durationUs = 0;  // the audible length, priming and start offsets left out
    std::uint32_t bitrate = 0;    // bits per second
};

// The demuxer or decoder refused the clip, or a step of the libraries failed.
class MediaError : public std::runtime_error {
public:
    MediaError() : std::runtime_error("media error") {}
};
// The clip was read, but this input cannot be re-encoded (no audio stream, no decoder).
class CannotTranscode : public std::runtime_error {
public:
    CannotTranscode() : std::runtime_error("cannot transcode") {}
};
// The new file grew past what the caller allows.
class OutputTooLarge : public std::runtime_error {
public:
    OutputTooLarge() : std::runtime_error("output too large") {}
};
// The cancel flag was raised or the step's time was up.
class WaitAborted : public std::runtime_error {
public:
    WaitAborted() : std::runtime_error("wait aborted") {}
};

// One step's limits: seen between packets and frames, and by every read of the clip, so a raised
// flag ends the step at once.
class StepWait {
public:
    StepWait(const std::atomic_bool* cancel, std::chrono::steady_clock::duration timeout)
        : cancel_(cancel), deadline_(std::chrono::steady_clock::now() + timeout) {}
    bool expired() const { return (cancel_ && cancel_->load()) || std::chrono::steady_clock::now() > deadline_; }
    void check() const {
        if (expired()) throw WaitAborted();
    }
    std::chrono::steady_clock::time_point deadline() const { return deadline_; }

private:
    const std::atomic_bool* cancel_;
    std::chrono::steady_clock::time_point deadline_;
};

struct EncodeProfile {
    int channels;
    std::int64_t bitrate;
};
inline constexpr int kOutputSampleRate = 44'100;

// A clip whose headers declare more than it holds (declaredSizesFit) is refused as MediaError
// before the demuxer reads it, here and in transcode.
AudioProperties readProperties(const QByteArray& bytes, Container container, const StepWait& wait);

// The samples [startMs, endMs) of the clip, counted from its first audible sample, as AAC at
// 44,100 Hz in an M4A file (brand "M4A "). Raises OutputTooLarge past `maxOutputBytes`. The
// encoder hears only finite samples within full scale: NaN becomes silence, the rest is clipped.
QByteArray transcode(const QByteArray& bytes, Container container, std::int64_t startMs, std::int64_t endMs,
                     EncodeProfile profile, qint64 maxOutputBytes, const StepWait& wait);

}  // namespace media_transcoder
