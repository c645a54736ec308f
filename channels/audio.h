#pragma once
// "skribbets/audio": card-audio playback by the host. Included by both ends; no other file
// writes these names.

#include <QString>

namespace channels::audio {

inline const QString kName = QStringLiteral("skribbets/audio");

// Application to host.
inline const QString kPlay = QStringLiteral("play");  // {id, bytes, mime}; null once playing
inline const QString kStop = QStringLiteral("stop");  // {id}; null, never fails

// Host to application: {id} of the clip that ended or failed.
inline const QString kCompleted = QStringLiteral("completed");
inline const QString kError = QStringLiteral("error");

// Argument keys.
inline const QString kId = QStringLiteral("id");
inline const QString kBytes = QStringLiteral("bytes");
inline const QString kMime = QStringLiteral("mime");

// Values of "mime" that name their own file type; any other plays as ".m4a".
inline const QString kMimeWav = QStringLiteral("audio/wav");
inline const QString kMimeMpeg = QStringLiteral("audio/mpeg");

// Error codes of "play".
inline const QString kInvalidAudio = QStringLiteral("invalid_audio");
inline const QString kAudioError = QStringLiteral("audio_error");

// The application's answer to a host call whose arguments are not a map with an "id".
inline const QString kInvalidArguments = QStringLiteral("invalid_arguments");

// The largest clip the host plays.
inline constexpr qint64 kMaxBytes = 52'428'800;

}  // namespace channels::audio
