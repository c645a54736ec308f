/*
 * Keeps the state of editing one clip: its info, the chosen quality, the cut in milliseconds, and
 * whether a save is running or has failed. load must succeed first, because without info_ the
 * range cannot be set and save does nothing. save marks the controller busy and starts process,
 * which stops playback, sends the cut to the processor and emits saved, or ends in failed. Every
 * change of state is announced by changed, after the fields are set.
 */
#include "ui/media/audio_edit_controller.h"

#include "data/failure_sentence.h"
#include "data/ports/audio_processor.h"
#include "data/ports/card_audio.h"
#include "domain/audio_time.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

const QString kProcessingFailed = QStringLiteral("Obrada zvuka nije uspjela.");

}  // namespace

AudioEditController::AudioEditController(const SharedBytes& bytes, const QString& mime, QObject* parent)
    : QObject(parent), bytes_(bytes), mime_(mime) {}

QString AudioEditController::sizeText() const {
    // Rounds to the nearest whole KB: 1536 bytes are 1.5 and show as 2.
    return QStringLiteral("Izvorni zapis: %1 KB").arg(std::lround(double(bytes_.size()) / 1024.0));
}

QString AudioEditController::selectionText() const {
    // The ends that saving sends: the length between them is the saved clip's.
    const qint64 a = std::lround(start_), b = std::lround(end_);
    // Subtracts the rounded ends, not the exact ones: 1200.4 to 3500.6 becomes 1200 to 3501 and so
    // 2301 ms, where rounding the difference would give 2300.
    return audioTime(a) + QStringLiteral(" – ") + audioTime(b) + QStringLiteral(" · odabrano ") + audioTime(b - a);
}

AsyncTask<void> AudioEditController::load() {
    const QFuture<AudioInfo> inspection = AudioProcessor::inspect(bytes_, mime_);
    // A clip lasts 1 ms at least: a failed or dropped inspection gives none.
    const AudioInfo info = co_await answerOr(this, inspection, AudioInfo{});
    // On failure info_ stays empty, which is what keeps setRange and save from acting.
    if (info.durationMs > 0) {
        info_ = info;
        start_ = 0;
        end_ = double(info.durationMs);
    } else {
        error_ = QStringLiteral("Trajanje nije moguće pročitati. Provjeri je li zvučna datoteka ispravna.");
    }
    emit changed();
}

void AudioEditController::setQuality(AudioQuality quality) {
    if (busy_) return;
    if (quality != quality_ && info_) {
        if (quality == AudioQuality::original) {
            // The original file is kept whole; the cut waits for speech or music to come back (the
            // arrow keys on the purpose pass through every entry).
            keptCut_.emplace(start_, end_);
            start_ = 0;
            end_ = double(info_->durationMs);
        } else if (quality_ == AudioQuality::original && keptCut_) {
            // For a clip of 8000 ms cut to 2000–5000, choosing the original widens the range to
            // 0–8000 and leaving it brings 2000–5000 back. The kept cut is then cleared, so it is
            // used once.
            std::tie(start_, end_) = *keptCut_;
            keptCut_.reset();
        }
    }
    quality_ = quality;
    emit changed();
}

void AudioEditController::setRange(double start, double end) {
    if (busy_ || !info_ || quality_ == AudioQuality::original) return;
    const double d = double(info_->durationMs);
    // The start is limited first because it is the lower bound of the end. The range can become
    // empty but never reversed: 9000 to 3000 in a clip of 8000 gives 8000 to 8000.
    start_ = std::clamp(start, 0.0, d);
    end_ = std::clamp(end, start_, d);
    emit changed();
}

void AudioEditController::save() {
    // process reads *info_ unchecked, so this test has to stay in front of it. busy_ also keeps a
    // second save from starting.
    if (busy_ || !info_) return;
    busy_ = true;
    error_.reset();
    emit changed();
    const QFuture<void> saving = process();
    // Catches what process throws; a processing that was dropped throws nothing and is reported
    // inside process.
    onFailure(this, saving,
              [this](const std::exception_ptr& failure) { failed(failureSentence(failure, kProcessingFailed)); });
}

AsyncTask<void> AudioEditController::process() {
    // Playback ends before the processing starts, whichever clip is playing.
    const QFuture<void> stopped = CardAudio::stopActive();
    co_await unlessDropped(this, stopped);  // never fails
    // Rounded as in selectionText, so the clip sent is the one the user was shown.
    const qint64 startMs = std::lround(start_), endMs = std::lround(end_);
    const QFuture<CardSide> processing = AudioProcessor::process(bytes_, mime_, *info_, quality_, startMs, endMs);
    const std::optional<CardSide> side = co_await unlessDropped(this, processing);
    if (!side) {
        failed(kProcessingFailed);
        co_return;
    }
    // busy_ stays set after a success, so no further change of quality or range, and no second
    // save, is accepted.
    emit saved(*side);
}

void AudioEditController::failed(const QString& sentence) {
    error_ = sentence;
    // Cleared before changed is emitted, so listeners see the error and can already save again.
    busy_ = false;
    emit changed();
}
