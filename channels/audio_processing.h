#pragma once
// "skribbets/audio_processing": inspecting, trimming and re-encoding clips in the host.
// Included by both ends; no other file writes these names.

#include <QString>

namespace channels::audio_processing {

inline const QString kName = QStringLiteral("skribbets/audio_processing");

// Application to host.
inline const QString kInspect = QStringLiteral("inspect");  // {bytes, mime}; {durationMs, bitrate}
inline const QString kProcess = QStringLiteral("process");  // {bytes, mime, profile, startMs, endMs};
                                                            // {durationMs, bitrate, bytes, mime}

// Argument and reply keys.
inline const QString kBytes = QStringLiteral("bytes");
inline const QString kMime = QStringLiteral("mime");
inline const QString kProfile = QStringLiteral("profile");
inline const QString kStartMs = QStringLiteral("startMs");
inline const QString kEndMs = QStringLiteral("endMs");
inline const QString kDurationMs = QStringLiteral("durationMs");
inline const QString kBitrate = QStringLiteral("bitrate");

// Values of "mime" that the host takes; every result is "audio/mp4".
inline const QString kMimeWav = QStringLiteral("audio/wav");
inline const QString kMimeMpeg = QStringLiteral("audio/mpeg");
inline const QString kMimeMp4 = QStringLiteral("audio/mp4");

// Values of "profile".
inline const QString kSpeech = QStringLiteral("speech");
inline const QString kMusic = QStringLiteral("music");

// Error codes.
inline const QString kBusy = QStringLiteral("busy");
inline const QString kInvalidAudio = QStringLiteral("invalid_audio");
inline const QString kInvalidRange = QStringLiteral("invalid_range");
inline const QString kInvalidProfile = QStringLiteral("invalid_profile");
inline const QString kFailed = QStringLiteral("audio_processing_failed");

// Sizes of the clips the host takes and returns.
inline constexpr qint64 kMinInputBytes = 12;
inline constexpr qint64 kMaxInputBytes = 52'428'800;
inline constexpr qint64 kMaxResultBytes = 10'485'760;

}  // namespace channels::audio_processing
