#pragma once
// "skribbets/recorder": microphone recording by the host. Included by both ends; no other file
// writes these names.

#include <QString>

namespace channels::recorder {

inline const QString kName = QStringLiteral("skribbets/recorder");

// Application to host, none with arguments.
inline const QString kStart = QStringLiteral("start");    // null once recording
inline const QString kFinish = QStringLiteral("finish");  // {bytes, mime}
inline const QString kCancel = QStringLiteral("cancel");  // null, never fails

// Host to application, when the recorder stopped by itself.
inline const QString kFinished = QStringLiteral("finished");        // {bytes, mime}
inline const QString kInterrupted = QStringLiteral("interrupted");  // no arguments

// Keys of a recording.
inline const QString kBytes = QStringLiteral("bytes");
inline const QString kMime = QStringLiteral("mime");

// The type of every recording.
inline const QString kMimeWav = QStringLiteral("audio/wav");

// Error codes.
inline const QString kBusy = QStringLiteral("busy");
inline const QString kRecordingFailed = QStringLiteral("recording_failed");

// The application's answer to a "finished" call that carries no recording.
inline const QString kInvalidRecording = QStringLiteral("invalid_recording");

// The host records at most this long, and returns at most this many bytes.
inline constexpr qint64 kMaxDurationMs = 300'000;
inline constexpr qint64 kMinRecordingBytes = 44;
inline constexpr qint64 kMaxRecordingBytes = 10'485'760;

}  // namespace channels::recorder
