#include "data/ports/audio_processor.h"

#include "channels/audio_processing.h"
#include "core/method_channel.h"
#include "data/async/async_task.h"
#include "data/async/background_task.h"
#include "data/async/turn_queue.h"
#include "data/ports/host_messenger.h"
#include "domain/audio_process_plan.h"
#include "domain/format_error.h"
#include "domain/media_type.h"

#include <QPromise>

#include <memory>
#include <unordered_map>

namespace ap = channels::audio_processing;

namespace {

struct State {
    // The host refuses a second job while one runs: calls leave one at a time, in order.
    TurnQueue calls;
    // Keyed by the buffer's address, but an entry counts only while its weak reference still
    // leads to that very buffer: an address reused by a later buffer never finds an old entry.
    struct Entry {
        SharedBytes::Weak buffer;
        QFuture<AudioInfo> info;
    };
    std::unordered_map<const void*, Entry> metadata;
    std::unique_ptr<MethodChannel> channel;
};

State& state() {
    static State* s = new State();  // lives until the process ends
    return *s;
}

MethodChannel& channel() {
    State& s = state();
    // Made again when the host's messenger has been handed over (anew) since.
    if (!s.channel || s.channel->messenger() != hostMessenger())
        s.channel = std::make_unique<MethodChannel>(hostMessenger(), ap::kName);
    return *s.channel;
}

void dropExpired() {
    auto& map = state().metadata;
    for (auto it = map.begin(); it != map.end();) it = it->second.buffer.expired() ? map.erase(it) : std::next(it);
}

const State::Entry* cached(const SharedBytes& bytes) {
    auto& map = state().metadata;
    auto it = map.find(bytes.identity());
    if (it == map.end()) return nullptr;
    // A failed inspection, or a call the messenger dropped unanswered, leaves a future without a
    // result: ask the host again.
    const QFuture<AudioInfo>& info = it->second.info;
    if (!it->second.buffer.lock().sameBuffer(bytes) || (info.isFinished() && info.resultCount() == 0)) {
        map.erase(it);
        return nullptr;
    }
    return &it->second;
}

void remember(const SharedBytes& bytes, QFuture<AudioInfo> info) {
    dropExpired();
    state().metadata[bytes.identity()] = State::Entry{bytes.weak(), std::move(info)};
}

// One call in its turn: the reply (or failure) completes the returned future. The arguments may
// still be in the making (a stored deck's clip read on a worker): the call then leaves, in its
// turn, once they are made, and fails as they failed. A call the messenger drops unanswered
// cancels the future; whichever way the call ends, the next one goes.
AsyncTask<EncodableValue> invokeQueued(QString method, QFuture<EncodableMap> arguments) {
    const TurnQueue::Turn turn = state().calls.take();
    const QFuture<void> ours = turn.ready();
    co_await ours;
    EncodableMap made = co_await arguments;
    const QFuture<EncodableValue> call = channel().invoke(method, EncodableValue(std::move(made)));
    co_return co_await relayingDrop(call);
}

EncodableMap clipArgumentsNow(const SharedBytes& bytes, const QString& mime) {
    return EncodableMap{{EncodableValue(ap::kBytes), EncodableValue(bytes.bytes())},
                        {EncodableValue(ap::kMime), EncodableValue(mime)}};
}

// The same, with a stored deck's clip read from its file on a worker.
QFuture<EncodableMap> clipArguments(const SharedBytes& bytes, const QString& mime) {
    if (!bytes.isFileBacked()) return QtFuture::makeReadyFuture(clipArgumentsNow(bytes, mime));
    return runInBackground([bytes, mime] { return clipArgumentsNow(bytes, mime); });
}

template <typename T>
QFuture<T> failed(const std::exception_ptr& error) {
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.setException(error);
    promise.finish();
    return future;
}

template <typename T>
QFuture<T> ready(T value) {
    return QtFuture::makeReadyFuture(std::move(value));
}

// The host's answer to "inspect", decoded.
AsyncTask<AudioInfo> inspected(QFuture<EncodableMap> arguments) {
    const QFuture<EncodableValue> call = invokeQueued(ap::kInspect, std::move(arguments));
    const EncodableValue reply = co_await relayingDrop(call);
    co_return AudioInfo::decode(reply);
}

AsyncTask<EncodableMap> processArguments(QFuture<EncodableMap> clip, QString profile, qint64 startMs, qint64 endMs) {
    EncodableMap a = co_await clip;
    a[EncodableValue(ap::kProfile)] = EncodableValue(profile);
    a[EncodableValue(ap::kStartMs)] = EncodableValue(qint64(startMs));
    a[EncodableValue(ap::kEndMs)] = EncodableValue(qint64(endMs));
    co_return a;
}

// The host's answer to "process", checked.
AsyncTask<CardSide> processed(QFuture<EncodableMap> arguments, qint64 startMs, qint64 endMs) {
    const QFuture<EncodableValue> call = invokeQueued(ap::kProcess, std::move(arguments));
    const EncodableValue reply = co_await relayingDrop(call);
    const EncodableValue* bytesValue = reply.member(ap::kBytes);
    const EncodableValue* mimeValue = reply.member(ap::kMime);
    audio_process::checkProcessedBytes(bytesValue ? bytesValue->bytes() : nullptr,
                                       mimeValue ? mimeValue->string() : nullptr);
    const AudioInfo result = AudioInfo::decode(reply);
    audio_process::checkProcessedDuration(result.durationMs, startMs, endMs);
    CardSide side;
    side.audio = SharedBytes(*bytesValue->bytes());
    side.audioType = *mimeValue->string();
    // The control that shows the new clip needs no host call for its duration.
    remember(side.audio, QtFuture::makeReadyFuture(result));
    co_return side;
}

}  // namespace

int AudioProcessor::pendingCalls() { return state().calls.waiting(); }

bool AudioProcessor::callInFlight() { return state().calls.busy(); }

QFuture<AudioInfo> AudioProcessor::inspect(const SharedBytes& bytes, const QString& mime) {
    // Known from the clip's first bytes, which even a stored clip holds in memory.
    if (audioMime(bytes, audio_process::kMaxInputBytes) != std::optional<QString>(mime))
        return failed<AudioInfo>(std::make_exception_ptr(FormatError(QStringLiteral("Neispravan zvučni zapis."))));
    if (const State::Entry* entry = cached(bytes)) return entry->info;
    const QFuture<EncodableMap> arguments = clipArguments(bytes, mime);
    const QFuture<AudioInfo> info = inspected(arguments);
    remember(bytes, info);
    return info;
}

QFuture<CardSide> AudioProcessor::process(const SharedBytes& bytes, const QString& mime, const AudioInfo& info,
                                          AudioQuality quality, qint64 startMs, qint64 endMs) {
    audio_process::Plan plan;
    try {
        plan = audio_process::planProcess(bytes, mime, info.durationMs, quality, startMs, endMs);
    } catch (...) {
        return failed<CardSide>(std::current_exception());
    }
    if (plan == audio_process::Plan::keep) {
        CardSide side;
        side.audio = bytes;
        side.audioType = mime;
        return ready(std::move(side));
    }
    const QFuture<EncodableMap> clip = clipArguments(bytes, mime);
    const QFuture<EncodableMap> arguments = processArguments(clip, audioQualityName(quality), startMs, endMs);
    return processed(arguments, startMs, endMs);
}
