#pragma once

#include "data/ports/audio_info.h"
#include "domain/audio_quality.h"
#include "domain/skrib_document.h"

#include <QFuture>
#include <QString>

class MethodChannel;

// The application's side of "skribbets/audio_processing": durations of clips, cached per byte
// buffer (by identity, held weakly), and trimmed re-encodings. Calls to the host leave one at a
// time in the order they were made; a failed call never blocks the ones behind it. UI thread only.
class AudioProcessor {
public:
    AudioProcessor() = delete;

    // Fails with FormatError "Neispravan zvučni zapis." when the bytes are not of type `mime`
    // (50 MiB limit); callers asking for the same buffer share one inspection.
    static QFuture<AudioInfo> inspect(const SharedBytes& bytes, const QString& mime);

    // The clip kept byte for byte, or the range re-encoded by the host: a side holding only
    // `audio` and `audioType`. Failures are FormatError with the sentence to show, or the host's
    // ChannelError unchanged.
    static QFuture<CardSide> process(const SharedBytes& bytes, const QString& mime, const AudioInfo& info,
                                     AudioQuality quality, qint64 startMs, qint64 endMs);

    // Calls waiting behind the one in flight (for tests and diagnostics).
    static int pendingCalls();
    static bool callInFlight();
};
