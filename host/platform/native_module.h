#pragma once

#include "platform/media_transcoder.h"

#include <QByteArray>
#include <QEvent>
#include <QString>

#include <cstdint>
#include <memory>

class MediaPlayback;
class PdfPages;
class QObject;
class TextRecognizer;
class WaveAudioDevice;

// Playback, recording, audio processing, text recognition and PDF pages pull in Qt Multimedia,
// FFmpeg, Tesseract and Poppler: well over a hundred libraries that every start of the program,
// and every second start that only hands a file over, would map and relocate before anything
// else. They live in their own library, "libskribbets_native.so" in the "data" folder beside the
// program, which is loaded the first time one of these services is asked for.
class NativeModule {
public:
    static constexpr const char* kFileName = "libskribbets_native.so";
    static constexpr const char* kEntry = "skribbetsNativeModule";

    // The module, loaded on first use (any thread). Null when it cannot be loaded: that is said
    // once on standard error, and each service then fails as it does without its device or library.
    static const NativeModule* get();

    virtual ~NativeModule() = default;

    virtual media_transcoder::AudioProperties readProperties(const QByteArray& bytes,
                                                             media_transcoder::Container container,
                                                             const media_transcoder::StepWait& wait) const = 0;
    virtual QByteArray transcode(const QByteArray& bytes, media_transcoder::Container container, std::int64_t startMs,
                                 std::int64_t endMs, media_transcoder::EncodeProfile profile, qint64 maxOutputBytes,
                                 const media_transcoder::StepWait& wait) const = 0;
    // Null when no language of the recognition is installed.
    virtual std::unique_ptr<TextRecognizer> createTextRecognizer() const = 0;
    // Null when the file is no PDF that can be opened.
    virtual std::unique_ptr<PdfPages> loadPdf(const QString& path) const = 0;
    virtual std::unique_ptr<MediaPlayback> createPlayback() const = 0;
    virtual std::unique_ptr<WaveAudioDevice> createRecorder(QObject* notifyWindow, QEvent::Type notifyType) const = 0;
};
