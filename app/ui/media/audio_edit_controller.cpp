#include "ui/media/audio_edit_controller.h"

#include "core/channel_error.h"
#include "data/host/audio_processor.h"
#include "data/host/card_audio.h"
#include "domain/audio_time.h"
#include "domain/format_error.h"
#include "ui/shell/future_watch.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

AudioEditController::AudioEditController(const SharedBytes& bytes, const QString& mime, QObject* parent)
    : QObject(parent), bytes_(bytes), mime_(mime) {}

QString AudioEditController::sizeText() const {
    return QStringLiteral("Izvorni zapis: %1 KB").arg(std::lround(double(bytes_.size()) / 1024.0));
}

QString AudioEditController::selectionText() const {
    const qint64 a = std::lround(start_), b = std::lround(end_);
    // audioTime drops the part of a second, so the selection is the difference of the two times
    // as shown: cut separately, 1.6 s to 5.4 s would read 0:01 – 0:05 with 0:03 selected.
    const qint64 shownA = a / 1000 * 1000, shownB = b / 1000 * 1000;
    return audioTime(a) + QStringLiteral(" – ") + audioTime(b) + QStringLiteral(" · odabrano ") +
           audioTime(shownB - shownA);
}

void AudioEditController::load() {
    whenFinished(AudioProcessor::inspect(bytes_, mime_), this, [this](QFuture<AudioInfo> future) {
        try {
            const auto info = resultOf(future);
            if (!info) throw std::runtime_error("no reply");
            info_ = *info;
            start_ = 0;
            end_ = double(info->durationMs);
        } catch (...) {
            error_ = QStringLiteral("Trajanje nije moguće pročitati. Provjeri je li zvučna datoteka ispravna.");
        }
        emit changed();
    });
}

void AudioEditController::setQuality(AudioQuality quality) {
    if (busy_) return;
    quality_ = quality;
    if (quality == AudioQuality::original && info_) {
        start_ = 0;
        end_ = double(info_->durationMs);
    }
    emit changed();
}

void AudioEditController::setRange(double start, double end) {
    if (busy_ || !info_ || quality_ == AudioQuality::original) return;
    const double d = double(info_->durationMs);
    start_ = std::clamp(start, 0.0, d);
    end_ = std::clamp(end, start_, d);
    emit changed();
}

void AudioEditController::save() {
    if (busy_ || !info_) return;
    busy_ = true;
    error_.reset();
    emit changed();
    whenFinished(CardAudio::stopActive(), this, [this](QFuture<void>) {
        const qint64 startMs = std::lround(start_), endMs = std::lround(end_);
        whenFinished(AudioProcessor::process(bytes_, mime_, *info_, quality_, startMs, endMs), this,
                     [this](QFuture<CardSide> future) {
                         try {
                             const auto side = resultOf(future);
                             if (!side) throw std::runtime_error("no reply");
                             emit saved(*side);
                             return;
                         } catch (const ChannelError& e) {
                             error_ = e.messageText().isEmpty() ? QStringLiteral("Obrada zvuka nije uspjela.")
                                                                : e.messageText();
                         } catch (const FormatError& e) {
                             error_ = e.message();
                         } catch (...) {
                             // No host, or no answer: nothing the user could read in its own words.
                             error_ = QStringLiteral("Obrada zvuka nije uspjela.");
                         }
                         busy_ = false;
                         emit changed();
                     });
    });
}
