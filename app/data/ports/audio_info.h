#pragma once

#include "core/encodable_value.h"

#include <QtGlobal>

// What the host's inspection tells of a clip: its duration, 1 ms to 6 hours.
struct AudioInfo {
    qint64 durationMs = 0;

    // A map whose "durationMs" is an integer in range; other keys ignored. Raises FormatError
    // "Trajanje zvuka nije dostupno." or "Neispravno trajanje zvuka.".
    static AudioInfo decode(const EncodableValue& value);
};
