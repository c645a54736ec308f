#include "ui/media/recording_controller.h"

#include "channels/recorder.h"
#include "core/method_channel.h"
#include "data/host/card_audio.h"
#include "data/host/host_messenger.h"
#include "data/host/method_channel_audio_recorder_port.h"
#include "data/host/platform_ports.h"
#include "domain/format_error.h"
#include "domain/media_type.h"
#include "ui/shell/future_watch.h"

#include <stdexcept>

namespace recorder = channels::recorder;

RecordingController::RecordingController(RecordingClock::Factory clock, QObject* parent)
    : QObject(parent), clockFactory_(std::move(clock)) {
    channel_ = std::make_unique<MethodChannel>(hostMessenger(), recorder::kName);
    channel_->setMethodCallHandler(
        [this](const MethodCall& call, const MethodResult& result) { handleHostCall(call, result); });
}

RecordingController::~RecordingController() {
    close();
}

QString RecordingController::clockText() const {
    return QStringLiteral("● Snimanje %1:%2").arg(seconds_ / 60).arg(seconds_ % 60, 2, 10, QLatin1Char('0'));
}

void RecordingController::start() {
    if (busy_ || recording_ || closed_) return;
    busy_ = true;
    message_.reset();
    emit changed();
    whenFinished(CardAudio::stopActive(), this, [this](QFuture<void>) {
        QFuture<void> started;
        try {
            started = PlatformPorts::recorder().start();
        } catch (...) {
            started = QtFuture::makeExceptionalFuture(std::current_exception());
        }
        whenFinished(started, this, [this](QFuture<void> future) {
            if (closed_) return;
            try {
                checkFinished(future);  // a failed future also counts as cancelled: its failure first
                if (future.isCanceled()) throw std::runtime_error("no reply");
                recording_ = true;
                busy_ = false;
                seconds_ = 0;
                // The earlier recording goes only now that a new one runs.
                bytes_ = SharedBytes();
                mime_.clear();
                startClock();
            } catch (const ChannelError& e) {
                busy_ = false;
                message_ = e.message().value_or(QString()).isEmpty() ? QStringLiteral("Snimanje nije uspjelo.")
                                                                     : e.messageText();
            } catch (...) {
                busy_ = false;
                message_ = QStringLiteral("Snimanje nije dostupno. Provjeri mikrofon i dopuštenja.");
            }
            emit changed();
        });
    });
}

void RecordingController::finish() {
    if (busy_ || !recording_ || closed_) return;
    busy_ = true;
    emit changed();
    const int acceptedBefore = accepted_;
    QFuture<RecordedAudio> finished;
    try {
        finished = PlatformPorts::recorder().finish();
    } catch (...) {
        finished = QtFuture::makeExceptionalFuture<RecordedAudio>(std::current_exception());
    }
    whenFinished(finished, this, [this, acceptedBefore](QFuture<RecordedAudio> future) {
        if (closed_) return;
        try {
            const auto audio = resultOf(future);
            if (!audio) throw std::runtime_error("no reply");
            accept(*audio);
        } catch (...) {
            // The host's limit may have ended the recording while "finish" was on its way: the
            // recording it delivered then stands, and the refusal of "finish" is not news.
            if (accepted_ != acceptedBefore) return;
            stopClock();
            recording_ = false;
            busy_ = false;
            message_ = QStringLiteral("Snimka je prekratka ili nije uspjela. Pokušaj ponovno.");
            emit changed();
        }
    });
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

void RecordingController::handleHostCall(const MethodCall& call, const MethodResult& result) {
    if (closed_) {
        result.success();
        return;
    }
    if (call.method == recorder::kFinished) {
        RecordedAudio audio;
        try {
            audio = MethodChannelAudioRecorderPort::decode(call.arguments);
        } catch (const FormatError& e) {
            result.error(recorder::kInvalidRecording, e.message());
            return;
        }
        result.success();
        accept(audio);
    } else if (call.method == recorder::kInterrupted) {
        result.success();
        stopClock();
        recording_ = false;
        busy_ = false;
        message_ = QStringLiteral("Snimanje je prekinuto. Pokušaj ponovno.");
        emit changed();
    } else {
        result.success();
    }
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
    channel_.reset();
    // Not awaited; the host stops and deletes whatever is still open.
    try {
        PlatformPorts::recorder().cancel();
    } catch (...) {
    }
}
