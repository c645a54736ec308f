/*
 * Drives the host's recorder over one channel and turns its answers into RecordedAudio. A
 * recording arrives either as the reply to finish() or in a call the host makes itself, which a
 * listener object receives; both go through decode(), so they follow the same rules.
 */
#include "data/ports/method_channel_audio_recorder_port.h"

#include "channels/recorder.h"
#include "domain/format_error.h"

namespace recorder = channels::recorder;

namespace {

// The handler of the host's calls for one listener, installed exactly as long as it lives.
class ChannelListening : public AudioRecorderPort::Listening {
public:
    ChannelListening(BinaryMessenger* messenger, AudioRecorderPort::Listener listener)
        : channel_(messenger, recorder::kName), listener_(std::move(listener)) {
        // The handler captures this, so the object must stay at one address; listen() therefore
        // makes it on the heap.
        channel_.setMethodCallHandler(
            [this](const MethodCall& call, const MethodResult& result) { handle(call, result); });
    }

private:
    void handle(const MethodCall& call, const MethodResult& result) {
        if (call.method == recorder::kFinished) {
            RecordedAudio audio;
            try {
                // Decoded before anything is answered: a malformed recording gives the host an
                // error and the listener hears nothing.
                audio = MethodChannelAudioRecorderPort::decode(call.arguments);
            } catch (const FormatError& e) {
                result.error(recorder::kInvalidRecording, e.message());
                return;
            }
            result.success();
            // An empty std::function throws when called, so a listener may leave either callback
            // unset.
            if (listener_.finished) listener_.finished(audio);
        } else if (call.method == recorder::kInterrupted) {
            result.success();
            if (listener_.interrupted) listener_.interrupted();
        } else {
            result.success();
        }
    }

    MethodChannel channel_;
    AudioRecorderPort::Listener listener_;
};

}  // namespace

MethodChannelAudioRecorderPort::MethodChannelAudioRecorderPort(BinaryMessenger* messenger)
    : channel_(messenger, recorder::kName) {}

QFuture<void> MethodChannelAudioRecorderPort::start() {
    // Over the whole call: a call the messenger dropped stays cancelled, with no result read from it.
    return channel_.invoke(recorder::kStart).then([](QFuture<EncodableValue> call) {
        try {
            // Already finished here, so this does not block; it only rethrows the call's failure,
            // and types not caught below pass on unchanged.
            call.waitForFinished();
        } catch (const ChannelError& e) {
            throw RecorderRefused(e);
        } catch (const NotImplementedError& e) {
            throw RecorderUnavailable(e);
        }
    });
}

QFuture<RecordedAudio> MethodChannelAudioRecorderPort::finish() {
    // A FormatError thrown by decode() inside the continuation fails the returned future.
    return channel_.invoke(recorder::kFinish).then([](const EncodableValue& reply) { return decode(reply); });
}

QFuture<void> MethodChannelAudioRecorderPort::cancel() {
    return channel_.invoke(recorder::kCancel).then([](const EncodableValue&) {});
}

std::unique_ptr<AudioRecorderPort::Listening> MethodChannelAudioRecorderPort::listen(Listener listener) {
    return std::make_unique<ChannelListening>(channel_.messenger(), std::move(listener));
}

RecordedAudio MethodChannelAudioRecorderPort::decode(const EncodableValue& value) {
    if (const QByteArray* bytes = value.bytes()) return RecordedAudio{SharedBytes(*bytes), QStringLiteral("audio/mp4")};
    const EncodableValue* bytes = value.member(recorder::kBytes);
    const EncodableValue* mime = value.member(recorder::kMime);
    // Both entries must be present with the right type: a map with bytes but no mime falls through
    // to the throw, with no default type as for a bare array.
    if (bytes && bytes->bytes() && mime && mime->string())
        return RecordedAudio{SharedBytes(*bytes->bytes()), *mime->string()};
    throw FormatError(QStringLiteral("Platforma je vratila neispravnu snimku."));
}
