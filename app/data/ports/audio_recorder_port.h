#pragma once

#include "core/channel_error.h"
#include "data/ports/recorded_audio.h"

#include <QFuture>

#include <functional>
#include <memory>

// The host refused to start recording. It stays the host's ChannelError, so its message (when it
// gave one) is the sentence for the user as with any refusal of the host.
class RecorderRefused : public ChannelError {
public:
    explicit RecorderRefused(const ChannelError& error) : ChannelError(error) {}
};

// The host has no recorder: it does not implement the channel.
class RecorderUnavailable : public NotImplementedError {
public:
    explicit RecorderUnavailable(const NotImplementedError& error) : NotImplementedError(error) {}
};

// Microphone recording by the host. start() fails with RecorderRefused or RecorderUnavailable;
// finish() with the host's ChannelError, NotImplementedError, or a FormatError when the reply is
// not a recording.
class AudioRecorderPort {
public:
    // What the host says of its own accord: the recording it ended by itself (at its limit), or
    // that recording was interrupted.
    struct Listener {
        std::function<void(const RecordedAudio& audio)> finished;
        std::function<void()> interrupted;
    };
    // The host's calls are heard while this lives.
    class Listening {
    public:
        virtual ~Listening() = default;
    };

    virtual ~AudioRecorderPort() = default;
    virtual QFuture<void> start() = 0;
    virtual QFuture<RecordedAudio> finish() = 0;
    virtual QFuture<void> cancel() = 0;
    // Hears the host's calls until the returned handle goes; one listener at a time, the latest
    // replacing any earlier. While none listens the host's calls are not implemented here. A
    // "finished" that carries no recording is refused to the host and the listener hears nothing.
    virtual std::unique_ptr<Listening> listen(Listener listener) = 0;
};
