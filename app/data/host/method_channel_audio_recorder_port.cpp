/*
 * Turns each recorder operation into one method channel call and its reply into a typed future.
 * Start and cancel drop the reply's value, while finish passes it through decode, whose exception
 * becomes the future's failure.
 */
#include "data/host/method_channel_audio_recorder_port.h"

#include "channels/recorder.h"
#include "domain/format_error.h"

namespace recorder = channels::recorder;

MethodChannelAudioRecorderPort::MethodChannelAudioRecorderPort(BinaryMessenger* messenger)
    : channel_(messenger, recorder::kName) {}

QFuture<void> MethodChannelAudioRecorderPort::start() {
    return channel_.invoke(recorder::kStart).then([](const EncodableValue&) {});
}

QFuture<RecordedAudio> MethodChannelAudioRecorderPort::finish() {
    return channel_.invoke(recorder::kFinish).then([](const EncodableValue& reply) { return decode(reply); });
}

QFuture<void> MethodChannelAudioRecorderPort::cancel() {
    return channel_.invoke(recorder::kCancel).then([](const EncodableValue&) {});
}

RecordedAudio MethodChannelAudioRecorderPort::decode(const EncodableValue& value) {
    // A bare byte reply carries no type, so it is labelled audio/mp4. A map reply must hold both
    // bytes and a string type, or the FormatError below is thrown.
    if (const QByteArray* bytes = value.bytes()) return RecordedAudio{SharedBytes(*bytes), QStringLiteral("audio/mp4")};
    const EncodableValue* bytes = value.member(recorder::kBytes);
    const EncodableValue* mime = value.member(recorder::kMime);
    if (bytes && bytes->bytes() && mime && mime->string())
        return RecordedAudio{SharedBytes(*bytes->bytes()), *mime->string()};
    throw FormatError(QStringLiteral("Platforma je vratila neispravnu snimku."));
}
