#pragma once

#include <QString>

// A private PulseAudio server for the tests that play or record: a null sink as the default
// output and a null source as the default microphone, in a runtime folder of its own, so nothing
// reaches the machine's sound. Started once per test process (Qt Multimedia connects to the
// server once) and stopped when the process ends. Runs as root too: no system mode, no D-Bus,
// no configuration of the machine (-n -F with our own script).
namespace pulse_audio {

inline const QString kSinkName = QStringLiteral("skrib_null");
inline const QString kSourceName = QStringLiteral("skrib_mic");

// True when the server runs and PULSE_SERVER points at it; else `reason` says why not.
bool ensureStarted(QString* reason);

}  // namespace pulse_audio
