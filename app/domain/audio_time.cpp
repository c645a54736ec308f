/*
 * Formats a duration rounded down to whole seconds: 59,999 gives "0:59", 3,600,000 gives "60:00",
 * negatives "0:00".
 */
#include "domain/audio_time.h"

QString audioTime(qint64 milliseconds) {
    const qint64 ms = milliseconds < 0 ? 0 : milliseconds;
    const qint64 minutes = ms / 60'000;
    const qint64 seconds = (ms / 1000) % 60;
    return QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
}
