#include "ui/media/recording_controller.h"

#include "data/async/async_task.h"
#include "data/failure_sentence.h"
#include "data/ports/card_audio.h"
#include "data/ports/platform_ports.h"
#include "domain/media_type.h"

namespace {

const QString kUnavailable = QStringLiteral("Snimanje nije dostupno. Provjeri mikrofon i dopuštenja.");

}  // namespace

RecordingController::RecordingController(RecordingClock::Factory clock, QObject* parent)
    : QObject(parent), clockFactory_(std::move(clock)) {
    AudioRecorderPort::Listener listener;
    listener.finished = [this](const RecordedAudio& audio) {
        if (!closed_) accept(audio);
    };
    listener.interrupted = [this] {
        if (!closed_) interrupted();
    };
    listening_ = PlatformPorts::recorder().listen(std::move(listener));
}

RecordingController::~RecordingController() { close(); }

QString RecordingController::clockText() const {
    return QStringLiteral("● Snimanje %1:%2").arg(seconds_ / 60).arg(seconds_ % 60, 2, 10, QLatin1Char('0'));
}

AsyncTask<void> RecordingController::start() {
    if (busy_ || recording_ || closed_) co_return;
    busy_ = true;
    message_.reset();
    emit changed();
    const QFuture<void> stopped = CardAudio::stopActive();
    co_await unlessDropped(this, stopped);  // never fails
    // Closed meanwhile: no recorder is opened that nothing would cancel.
    if (closed_) co_return;
    const QFuture<void> started = futureOf([] { return PlatformPorts::recorder().start(); });
    try {
        const bool replied = co_await unlessDropped(this, started);
        if (closed_) co_return;
        if (replied) {
            recording_ = true;
            busy_ = false;
            seconds_ = 0;
            // The earlier recording goes only now that a new one runs.
            bytes_ = SharedBytes();
            mime_.clear();
            startClock();
            emit changed();
            co_return;
        }
        message_ = kUnavailable;
    } catch (const RecorderRefused& e) {
        // The recorder refused, in its own words when it gave some.
        message_ = failureSentence(e, QStringLiteral("Snimanje nije uspjelo."));
    } catch (const RecorderUnavailable&) {
        // The host has no recorder.
        message_ = kUnavailable;
    }
    if (closed_) co_return;
    busy_ = false;
    emit changed();
}

AsyncTask<void> RecordingController::finish() {
    if (busy_ || !recording_ || closed_) co_return;
    busy_ = true;
    emit changed();
    const int acceptedBefore = accepted_;
    const QFuture<RecordedAudio> finished = futureOf([] { return PlatformPorts::recorder().finish(); });
    // Whatever went wrong (a refusal, a malformed reply, no reply), the user is told the same.
    const RecordedAudio audio = co_await answerOr(this, finished, RecordedAudio{});
    if (closed_) co_return;
    if (audio.bytes) {
        accept(audio);
        co_return;
    }
    // The host's limit may have ended the recording while "finish" was on its way: the recording
    // it delivered then stands, and the refusal of "finish" is not news.
    if (accepted_ != acceptedBefore) co_return;
    stopClock();
    recording_ = false;
    busy_ = false;
    message_ = QStringLiteral("Snimka je prekratka ili nije uspjela. Pokušaj ponovno.");
    emit changed();
}

void RecordingController::accept(const RecordedAudio& audio) {
    stopClock();
    ++accepted_;
    recording_ = false;
    busy_ = false;
    if (audioMime(audio.bytes.bytes()) == std::optional<QString>(audio.mime)) {
        bytes_ = audio.bytes;
        mime_ = audio.mime;
        message_.reset();
    } else {
        message_ = QStringLiteral("Snimka nije valjana. Pokušaj ponovno.");
    }
    emit changed();
}

void RecordingController::interrupted() {
    stopClock();
    recording_ = false;
    busy_ = false;
    message_ = QStringLiteral("Snimanje je prekinuto. Pokušaj ponovno.");
    emit changed();
}

void RecordingController::startClock() {
    stopClock();
    clock_ = clockFactory_();
    clock_->start([this] {
        if (closed_) return;
        ++seconds_;
        emit changed();
    });
}

void RecordingController::stopClock() {
    if (clock_) clock_->stop();
    clock_.reset();
}

void RecordingController::close() {
    if (closed_) return;
    closed_ = true;
    stopClock();
    listening_.reset();
    // Not awaited, and its failure is not news: the host stops and deletes whatever is still open.
    static_cast<void>(futureOf([] { return PlatformPorts::recorder().cancel(); }));
}
