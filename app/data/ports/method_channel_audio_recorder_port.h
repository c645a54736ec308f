#pragma once

#include "core/method_channel.h"
#include "data/ports/audio_recorder_port.h"

// AudioRecorderPort over the channel "skribbets/recorder".
class MethodChannelAudioRecorderPort : public AudioRecorderPort {
public:
    explicit MethodChannelAudioRecorderPort(BinaryMessenger* messenger);

    QFuture<void> start() override;
    QFuture<RecordedAudio> finish() override;
    QFuture<void> cancel() override;
    std::unique_ptr<Listening> listen(Listener listener) override;

    // A reply of "finish" or the arguments of the host's "finished": a bare byte array is an
    // "audio/mp4" recording; a map needs a byte array "bytes" and a text "mime". Anything else
    // raises FormatError "Platforma je vratila neispravnu snimku.". The bytes are not looked at.
    static RecordedAudio decode(const EncodableValue& value);

private:
    MethodChannel channel_;
};
