#include "data/host/audio_processor.h"

#include "channels/audio_processing.h"
#include "core/method_channel.h"
#include "data/async/async_task.h"
#include "data/async/background_task.h"
#include "data/host/host_messenger.h"
#include "domain/audio_process_plan.h"
#include "domain/format_error.h"
#include "domain/media_type.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPromise>

#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>

namespace ap = channels::audio_processing;

namespace {

struct State {
    std::deque<std::function<void()>> queue;
    bool running = false;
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
    // A call the messenger dropped unanswered leaves a cancelled future: ask the host again.
    if (!it->second.buffer.lock().sameBuffer(bytes) || it->second.info.isCanceled()) {
        map.erase(it);
        return nullptr;
    }
    return &it->second;
}

void remember(const SharedBytes& bytes, QFuture<AudioInfo> info) {
    dropExpired();
    state().metadata[bytes.identity()] = State::Entry{bytes.weak(), std::move(info)};
}

void next();

// One call in flight: whichever way it ends (a reply, a failure, or the link dropping the call
// unanswered), the queue moves on exactly once.
struct InFlight {
    std::shared_ptr<QPromise<EncodableValue>> promise;
    bool settled = false;

    void settle() {
        settled = true;
        state().running = false;
        next();
    }
    ~InFlight() {
        if (settled) return;
        // Never answered: the promise's end cancels the caller's future.
        state().running = false;
        if (QCoreApplication::instance())
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] { next(); }, Qt::QueuedConnection);
    }
};

AsyncTask<void> sendWhenMade(std::shared_ptr<InFlight> call, QString method, QFuture<EncodableMap> arguments);

// Queues one call; the reply (or failure) completes the returned future from the event loop. The
// arguments may still be in the making (a stored deck's clip read on a worker): the call then
// leaves, in its turn, once they are made, and fails as they failed.
QFuture<EncodableValue> invokeQueued(const QString& method, QFuture<EncodableMap> arguments) {
    auto promise = std::make_shared<QPromise<EncodableValue>>();
    promise->start();
    QFuture<EncodableValue> result = promise->future();
    state().queue.push_back([promise, method, arguments]() {
        auto call = std::make_shared<InFlight>();
        call->promise = promise;
        sendWhenMade(call, method, arguments);
    });
    next();
    return result;
}

QFuture<EncodableValue> invokeQueued(const QString& method, EncodableMap arguments) {
    return invokeQueued(method, QtFuture::makeReadyFuture(std::move(arguments)));
}

void send(const std::shared_ptr<InFlight>& call, const QString& method, EncodableMap arguments) {
    MethodResultCallbacks callbacks;
    callbacks.onSuccess = [call](const EncodableValue& value) {
        if (call->settled) return;
        call->promise->addResult(value);
        call->promise->finish();
        call->settle();
    };
    callbacks.onError = [call](const ChannelError& error) {
        if (call->settled) return;
        call->promise->setException(std::make_exception_ptr(error));
        call->promise->finish();
        call->settle();
    };
    callbacks.onNotImplemented = [call, method] {
        if (call->settled) return;
        call->promise->setException(std::make_exception_ptr(NotImplementedError(ap::kName, method)));
        call->promise->finish();
        call->settle();
    };
    channel().invokeMethod(method, EncodableValue(std::move(arguments)), std::move(callbacks));
}

// Arguments already made are sent at once; a failure to make them fails the call.
AsyncTask<void> sendWhenMade(std::shared_ptr<InFlight> call, QString method, QFuture<EncodableMap> arguments) {
    EncodableMap made;
    try {
        made = co_await arguments;
    } catch (...) {
        call->promise->setException(std::current_exception());
        call->promise->finish();
        call->settle();
        co_return;
    }
    send(call, method, std::move(made));
}

void next() {
    State& s = state();
    if (s.running || s.queue.empty()) return;
    s.running = true;
    auto job = std::move(s.queue.front());
    s.queue.pop_front();
    job();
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

}  // namespace

int AudioProcessor::pendingCalls() {
    return int(state().queue.size());
}

bool AudioProcessor::callInFlight() {
    return state().running;
}

QFuture<AudioInfo> AudioProcessor::inspect(const SharedBytes& bytes, const QString& mime) {
    // Known from the clip's first bytes, which even a stored clip holds in memory.
    if (audioMime(bytes, audio_process::kMaxInputBytes) != std::optional<QString>(mime))
        return failed<AudioInfo>(std::make_exception_ptr(FormatError(QStringLiteral("Neispravan zvučni zapis."))));
    if (const State::Entry* entry = cached(bytes)) return entry->info;

    const SharedBytes::Weak weak = bytes.weak();
    const void* key = bytes.identity();
    QFuture<AudioInfo> info =
        invokeQueued(ap::kInspect, clipArguments(bytes, mime))
            // One continuation over the whole call: Qt's onFailed would read a result from a call
            // the messenger dropped unanswered (a cancelled future), which holds none.
            .then([weak, key](QFuture<EncodableValue> call) -> AudioInfo {
                try {
                    return AudioInfo::decode(call.result());
                } catch (...) {
                    // Forget the failure, so that the next request asks the host again.
                    auto& map = state().metadata;
                    auto it = map.find(key);
                    const SharedBytes buffer = weak.lock();
                    if (it != map.end() && buffer && it->second.buffer.lock().sameBuffer(buffer)) map.erase(it);
                    throw;
                }
            });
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
    const QString profile = audioQualityName(quality);
    const QFuture<EncodableMap> arguments = clipArguments(bytes, mime).then([profile, startMs, endMs](EncodableMap a) {
        a[EncodableValue(ap::kProfile)] = EncodableValue(profile);
        a[EncodableValue(ap::kStartMs)] = EncodableValue(qint64(startMs));
        a[EncodableValue(ap::kEndMs)] = EncodableValue(qint64(endMs));
        return a;
    });
    return invokeQueued(ap::kProcess, arguments).then([startMs, endMs](const EncodableValue& reply) {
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
        return side;
    });
}
