#pragma once

#include <QString>

// What a clip is for: kept as it is, or re-encoded by the host with the profile of that name.
enum class AudioQuality { original, speech, music };

// "original", "speech" or "music"; the two last are the host's profile names.
QString audioQualityName(AudioQuality quality);
// "AudioQuality." followed by the name.
QString audioQualityText(AudioQuality quality);
