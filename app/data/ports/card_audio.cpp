#include "data/ports/card_audio.h"

#include "channels/audio.h"
#include "core/method_channel.h"
#include "data/async/async_task.h"
#include "data/async/background_task.h"
#include "data/ports/host_messenger.h"
#include "data/ports/platform_ports.h"

#include <QCoreApplication>

#include <memory>

namespace audio = channels::audio;

namespace {

struct State {
    ObservableId active;
    ObservableId error;
    std::unique_ptr<MethodChannel> channel;  // set once initialised
    qint64 counter = 1;
    // Counts the plays and stops: a play whose clip is still being read goes on only while no
    // other play or stop came after it.
    quint64 requests = 0;
};

State& state() {
    static State* s = new State();  // lives until the process ends
    return *s;
}

void handleHostCall(const MethodCall& call, const MethodResult& result) {
    if (!call.arguments.isMap()) {
        result.error(audio::kInvalidArguments, QStringLiteral("Neispravni podaci poziva."));
        return;
    }
    const EncodableValue* idValue = call.arguments.member(audio::kId);
    const QString* id = idValue ? idValue->string() : nullptr;
    State& s = state();
    if (id && s.active.value() == *id) {
        if (call.method == audio::kError) s.error.set(*id);
        s.active.set(std::nullopt);
    }
    result.success();
}

QFuture<void> doneFuture() { return QtFuture::makeReadyFuture(); }

// Hands the clip to the host. A stored deck's clip is read from its file first, on a worker, so
// a file changed or cut short under the program fails the play instead of handing the host other
// bytes; when the clip was stopped or another one started meanwhile, nothing is played.
AsyncTask<void> playClip(QString id, SharedBytes bytes, QString mime, quint64 request) {
    SharedBytes clip = bytes;
    if (bytes.isFileBacked()) {
        const QFuture<SharedBytes> reading = runInBackground([bytes] { return SharedBytes(bytes.checkedBytes()); });
        clip = co_await reading;
        const State& s = state();
        if (s.requests != request || s.active.value() != id) co_return;
    }
    const QFuture<void> call = PlatformPorts::audio().play(id, clip, mime);
    co_await call;
}

// The steps after a call to the host belong to no screen: they resume from the event loop (never
// inside the caller's play or stop) while the application runs.
QObject* application() { return QCoreApplication::instance(); }

// Never fails: a play that failed or was dropped marks its id while it is still the active one.
AsyncTask<void> notePlayed(QString id, QFuture<void> call) {
    bool ok = true;
    try {
        co_await whileAlive(application(), call);
    } catch (...) {
        ok = false;
    }
    State& s = state();
    if (!ok && s.active.value() == id) {
        s.active.set(std::nullopt);
        s.error.set(id);
    }
}

// Never fails: the host stops on its own when it cannot answer; the state is cleared anyway.
AsyncTask<void> noteStopped(QString id, QFuture<void> call) {
    try {
        co_await whileAlive(application(), call);
    } catch (...) {
    }
    State& s = state();
    if (s.active.value() == id) s.active.set(std::nullopt);
}

}  // namespace

ObservableId& CardAudio::active() { return state().active; }

ObservableId& CardAudio::error() { return state().error; }

QString CardAudio::nextId() { return QStringLiteral("audio-%1").arg(state().counter++); }

void CardAudio::initialize() {
    State& s = state();
    if (s.channel && s.channel->messenger() == hostMessenger()) return;
    s.channel = std::make_unique<MethodChannel>(hostMessenger(), audio::kName);
    s.channel->setMethodCallHandler(handleHostCall);
}

QFuture<void> CardAudio::play(const QString& id, const SharedBytes& bytes, const QString& mime) {
    initialize();
    State& s = state();
    s.error.set(std::nullopt);
    s.active.set(id);
    const QFuture<void> call = playClip(id, bytes, mime, ++s.requests);
    return notePlayed(id, call);
}

QFuture<void> CardAudio::stop(const QString& id) {
    State& s = state();
    if (s.active.value() != id) return doneFuture();
    ++s.requests;
    const QFuture<void> call = futureOf([&id] { return PlatformPorts::audio().stop(id); });
    return noteStopped(id, call);
}

QFuture<void> CardAudio::stopActive() {
    const auto id = state().active.value();
    return id ? stop(*id) : doneFuture();
}
