#pragma once

#include "core/method_channel.h"
#include "data/ports/audio_playback_port.h"

// AudioPlaybackPort over the channel "skribbets/audio". The reply values are not looked at.
class MethodChannelAudioPlaybackPort : public AudioPlaybackPort {
public:
    explicit MethodChannelAudioPlaybackPort(BinaryMessenger* messenger);

    QFuture<void> play(const QString& id, const SharedBytes& bytes, const QString& mime) override;
    QFuture<void> stop(const QString& id) override;

    const MethodChannel& channel() const { return channel_; }

private:
    MethodChannel channel_;
};
