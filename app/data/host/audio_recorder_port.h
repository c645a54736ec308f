#pragma once

#include "data/host/recorded_audio.h"

#include <QFuture>

// Microphone recording by the host. Failures are the host's ChannelError, NotImplementedError,
// or for finish a FormatError when the reply is not a recording.
class AudioRecorderPort {
public:
    virtual ~AudioRecorderPort() = default;
    virtual QFuture<void> start() = 0;
    virtual QFuture<RecordedAudio> finish() = 0;
    virtual QFuture<void> cancel() = 0;
};
