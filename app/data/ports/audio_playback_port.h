#pragma once

#include "domain/shared_bytes.h"

#include <QFuture>
#include <QString>

// Card-audio playback by the host. Both operations complete once the host has replied and fail
// with its ChannelError (or NotImplementedError when nothing answers on the host's side).
class AudioPlaybackPort {
public:
    virtual ~AudioPlaybackPort() = default;
    virtual QFuture<void> play(const QString& id, const SharedBytes& bytes, const QString& mime) = 0;
    virtual QFuture<void> stop(const QString& id) = 0;
};
