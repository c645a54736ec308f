/*
 * Turns play and stop into calls on the audio channel, each with its arguments in a map, and
 * reduces the host's reply to a plain completion.
 */
#include "data/ports/method_channel_audio_playback_port.h"

#include "channels/audio.h"

namespace audio = channels::audio;

MethodChannelAudioPlaybackPort::MethodChannelAudioPlaybackPort(BinaryMessenger* messenger)
    : channel_(messenger, audio::kName) {}

QFuture<void> MethodChannelAudioPlaybackPort::play(const QString& id, const SharedBytes& bytes, const QString& mime) {
    EncodableMap arguments{{EncodableValue(audio::kId), EncodableValue(id)},
                           {EncodableValue(audio::kBytes), EncodableValue(bytes.bytes())},
                           {EncodableValue(audio::kMime), EncodableValue(mime)}};
    // The continuation takes the value, not the future, so a failed call skips it and its
    // exception reaches the caller's future unchanged.
    return channel_.invoke(audio::kPlay, EncodableValue(std::move(arguments))).then([](const EncodableValue&) {});
}

QFuture<void> MethodChannelAudioPlaybackPort::stop(const QString& id) {
    EncodableMap arguments{{EncodableValue(audio::kId), EncodableValue(id)}};
    return channel_.invoke(audio::kStop, EncodableValue(std::move(arguments))).then([](const EncodableValue&) {});
}
