/*
 * Turns the host's reply into a checked duration, telling a missing or non-integer value apart
 * from one out of range.
 */
#include "data/ports/audio_info.h"

#include "channels/audio_processing.h"
#include "domain/audio_process_plan.h"
#include "domain/format_error.h"

AudioInfo AudioInfo::decode(const EncodableValue& value) {
    const EncodableValue* duration = value.isMap() ? value.member(channels::audio_processing::kDurationMs) : nullptr;
    const std::optional<qint64> ms = duration ? duration->toInteger() : std::nullopt;
    if (!ms) throw FormatError(QStringLiteral("Trajanje zvuka nije dostupno."));
    // Both limits are themselves accepted.
    if (*ms < audio_process::kMinDurationMs || *ms > audio_process::kMaxDurationMs)
        throw FormatError(QStringLiteral("Neispravno trajanje zvuka."));
    return AudioInfo{*ms};
}
