/*
 * Decides whether a selected stretch of a clip keeps its bytes or is re-encoded, and judges the
 * re-encoded result. planProcess works on the clip before processing; the two checks apply after
 * Plan::encode has been carried out. Refusals are thrown, so a normal return means the work may go
 * on.
 */
#include "domain/audio_process_plan.h"

#include "domain/format_error.h"
#include "domain/media_type.h"

namespace audio_process {

qint64 compactBitrate(AudioQuality quality) { return quality == AudioQuality::music ? 208'000 : 104'000; }

qint64 profileBitrate(AudioQuality quality) { return quality == AudioQuality::music ? 192'000 : 96'000; }

Plan planProcess(const SharedBytes& bytes, const QString& mime, qint64 durationMs, AudioQuality quality, qint64 startMs,
                 qint64 endMs) {
    const qint64 length = bytes.size();
    const auto sniffed = audioMime(bytes, kMaxInputBytes);
    // A reversed range fails too, as its length is negative. 500 to 600 ms is just long enough,
    // 500 to 599 is not.
    if (!sniffed || *sniffed != mime || startMs < 0 || endMs > durationMs || endMs - startMs < kMinSelectionMs)
        throw FormatError(QStringLiteral("Odaberi barem desetinku sekunde zvuka."));
    const bool whole = startMs == 0 && endMs == durationMs;
    if (quality == AudioQuality::original && !whole)
        throw FormatError(QStringLiteral("Za izrezivanje odaberi Govor ili Glazba."));
    // The average bit rate length × 8000 / duration compared without rounding it first.
    const bool compact = mime != QLatin1String("audio/wav") &&
                         (length <= kCompactBytes || length * 8000 <= compactBitrate(quality) * durationMs);
    // For speech, 60,000 ms allow 104,000 × 60,000 / 8000 = 780,000 bytes: a compressed clip of
    // 700,000 is kept, one of 800,000 is re-encoded. WAV is never compact, so it is kept only as
    // original.
    if (whole && length <= kMaxClipBytes && (quality == AudioQuality::original || compact)) return Plan::keep;
    // The selection is whole at this point, so only the size can have ruled out keeping the
    // original.
    if (quality == AudioQuality::original)
        throw FormatError(QStringLiteral("Izvorni zvuk prelazi 10 MB. Odaberi Govor ili Glazba."));
    // Milliseconds times bits per second, divided by 8 × 1000, gives bytes. Ten minutes of music
    // come to 14,400,000 and are refused; as speech they come to 7,200,000 and pass.
    const qint64 estimate = (endMs - startMs) * profileBitrate(quality) / 8000;
    if (estimate > kMaxEstimateBytes)
        throw FormatError(
            QStringLiteral("Odabrani dio je predug. Skrati zapis ili odaberi Govor (najviše 10 MB po zapisu)."));
    return Plan::encode;
}

void checkProcessedBytes(const QByteArray* bytes, const QString* mime) {
    if (!bytes || !mime || *mime != QLatin1String("audio/mp4") ||
        audioMime(*bytes) != std::optional<QString>(QStringLiteral("audio/mp4")))
        throw FormatError(QStringLiteral("Obrađeni zvuk nije valjan ili prelazi 10 MB."));
}

void checkProcessedDuration(qint64 newDurationMs, qint64 startMs, qint64 endMs) {
    const qint64 expected = endMs - startMs;
    // Deviation counts both ways: a selection of 10,000 ms accepts 8,500 to 11,500.
    const qint64 difference = newDurationMs > expected ? newDurationMs - expected : expected - newDurationMs;
    if (difference > kDurationToleranceMs) throw FormatError(QStringLiteral("Obrađeni zvuk nema očekivano trajanje."));
}

}  // namespace audio_process
