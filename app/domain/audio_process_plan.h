#pragma once

#include "domain/audio_quality.h"
#include "domain/shared_bytes.h"

#include <QByteArray>
#include <QString>

// The decisions of trimming and re-encoding a clip that need no host: whether the clip is kept
// byte for byte or sent to the host, and whether the host's result is acceptable. All sizes and
// times are 64-bit. Failures are FormatError with the sentence to show.
namespace audio_process {

inline constexpr qint64 kMaxInputBytes = 52'428'800;     // 50 MiB, what the processor accepts
inline constexpr qint64 kMaxClipBytes = 10'485'760;      // 10 MiB, what a deck stores
inline constexpr qint64 kCompactBytes = 524'288;         // a compressed clip this small is kept
inline constexpr qint64 kMaxEstimateBytes = 10'420'224;  // 10 MiB less 64 KiB
inline constexpr qint64 kMinSelectionMs = 100;
inline constexpr qint64 kDurationToleranceMs = 1500;
inline constexpr qint64 kMinDurationMs = 1;
inline constexpr qint64 kMaxDurationMs = 21'600'000;

enum class Plan { keep, encode };

// Steps 1 to 7 of processing: raises FormatError for a refused selection, else says whether the
// very same bytes are the result or the host must re-encode the range. Only the clip's size and
// leading bytes are needed, so a stored deck's clip is not read from its file.
Plan planProcess(const SharedBytes& bytes, const QString& mime, qint64 durationMs, AudioQuality quality, qint64 startMs,
                 qint64 endMs);

// The average bit rate limit under which a compressed clip counts as compact.
qint64 compactBitrate(AudioQuality quality);
// The profile's bit rate for the size estimate.
qint64 profileBitrate(AudioQuality quality);

// The host's re-encoding: raises unless the bytes are an MPEG-4 audio file of the declared type
// "audio/mp4" within 10 MiB.
void checkProcessedBytes(const QByteArray* bytes, const QString* mime);
// Raises unless the new duration is within 1500 ms of the selection's length.
void checkProcessedDuration(qint64 newDurationMs, qint64 startMs, qint64 endMs);

}  // namespace audio_process
