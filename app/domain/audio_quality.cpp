/*
 * Gives each quality its name, alone or behind a prefix.
 */
#include "domain/audio_quality.h"

QString audioQualityName(AudioQuality quality) {
    switch (quality) {
    case AudioQuality::original: return QStringLiteral("original");
    case AudioQuality::speech: return QStringLiteral("speech");
    case AudioQuality::music: return QStringLiteral("music");
    }
    // Reached only by a value outside the enumerators; audioQualityText then returns the bare
    // prefix.
    return QString();
}

QString audioQualityText(AudioQuality quality) { return QStringLiteral("AudioQuality.") + audioQualityName(quality); }
