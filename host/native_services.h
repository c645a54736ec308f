#pragma once

#include "core/encodable_value.h"
#include "core/method_channel.h"

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QString>

#include <memory>

class AudioProcessingService;
class BinaryMessenger;
class NativeAudioPlayer;
class WaveAudioDevice;

// The host's native media services: audio processing, card-audio playback ("skribbets/audio")
// and the microphone recorder ("skribbets/recorder"). Made by the main window once the engine
// runs, offered every window message the shell integration did not take, and released before
// the engine: then nothing more is sent and pending processing calls get no answer.
class NativeServices {
public:
    NativeServices(BinaryMessenger* messenger, QObject* window);
    ~NativeServices();
    NativeServices(const NativeServices&) = delete;
    NativeServices& operator=(const NativeServices&) = delete;

    bool handleWindowMessage(QEvent* message);

    static constexpr qint64 kRecordingLimitMs = 300'000;
    static constexpr int kRecordingSampleRate = 16'000;

private:
    void onAudioCall(const MethodCall& call, const MethodResult& result);
    void playAudio(const EncodableValue& arguments, const MethodResult& result);
    void stopPlayback();
    void sendAudioEvent(const QString& method);

    void onRecorderCall(const MethodCall& call, const MethodResult& result);
    void startRecording(const MethodResult& result);
    void finishRecording(const MethodResult& result);
    void cancelRecording();
    QByteArray stopAndReadRecording();
    void sendRecorderEvent(const QString& method, const EncodableValue& arguments);

    QObject* window_;
    std::unique_ptr<AudioProcessingService> audioProcessing_;
    std::unique_ptr<NativeAudioPlayer> audioPlayer_;
    std::unique_ptr<MethodChannel> audioChannel_;
    std::unique_ptr<MethodChannel> recorderChannel_;
    std::unique_ptr<WaveAudioDevice> recorder_;
    QString playbackFile_;
    QByteArray currentPlaybackId_;  // UTF-8, compared byte for byte
    bool recording_ = false;
    QString recordingFile_;
};

// "start" when the recording library could not be loaded.
inline const QString kRecorderUnavailableText =
    QStringLiteral("Snimanje zvuka nije dostupno: dio programa za snimanje nije moguće učitati.");

// The sentence for a recording device's error number: what went wrong with the microphone, in words,
// for the numbers a learner can mend; "Pogreška obrade zvuka u sustavu (kôd N)." for the others.
QString recorderErrorText(std::uint32_t errorNumber);
