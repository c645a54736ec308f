/*
 * Answers the playback and recorder channels and turns the messages posted to the window into
 * channel events. Both directions go through temporary files: a play call writes its bytes to one
 * for the player, and a recording is saved to one and read back. A clip ends by a stop call, by a
 * new clip or recording, or by the player's own notice, and each way runs stopPlayback. A
 * recording ends by a finish call or the device's notice, which share stopAndReadRecording, or by
 * cancelRecording, which drops it.
 */
#include "native_services.h"

#include "audio_processing_service.h"
#include "channels/audio.h"
#include "channels/recorder.h"
#include "native_audio_player.h"
#include "platform/native_module.h"
#include "platform/temporary_files.h"
#include "platform/wave_audio_device.h"
#include "platform/window_messages.h"

namespace audio = channels::audio;
namespace recorder = channels::recorder;

namespace {

const QString kTempPrefix = QStringLiteral("skr");

// The answer to a finish call and the finished event both use this map, so the application reads a
// recording the same way however it ended.
EncodableValue recordingValue(const QByteArray& bytes) {
    EncodableMap map;
    map.emplace(EncodableValue(recorder::kBytes), EncodableValue(bytes));
    map.emplace(EncodableValue(recorder::kMime), EncodableValue(recorder::kMimeWav));
    return EncodableValue(std::move(map));
}

}  // namespace

QString recorderErrorText(std::uint32_t errorNumber) {
    // A number tells the learner nothing: the failures they can mend (no microphone, one that will
    // not open) are said in words. The platform is not named: the sentence is the same everywhere.
    switch (errorNumber) {
    case WaveAudioDevice::kNoInputDevice:
        return QStringLiteral("Mikrofon nije pronađen. Priključi mikrofon pa pokušaj ponovno.");
    case WaveAudioDevice::kBadFormat:
        return QStringLiteral("Mikrofon nije moguće otvoriti: ne podržava snimanje govora (16 kHz, mono).");
    case WaveAudioDevice::kCannotRecord:
        return QStringLiteral("Mikrofon nije moguće otvoriti. Možda ga koristi drugi program ili nema dopuštenja.");
    case WaveAudioDevice::kCannotSave: return QStringLiteral("Snimku nije moguće spremiti u privremenu mapu.");
    default: return QStringLiteral("Pogreška obrade zvuka u sustavu (kôd %1).").arg(errorNumber);
    }
}

NativeServices::NativeServices(BinaryMessenger* messenger, QObject* window)
    : window_(window), audioProcessing_(std::make_unique<AudioProcessingService>(messenger, window)),
      audioPlayer_(std::make_unique<NativeAudioPlayer>(window)),
      audioChannel_(std::make_unique<MethodChannel>(messenger, audio::kName)),
      recorderChannel_(std::make_unique<MethodChannel>(messenger, recorder::kName)) {
    audioChannel_->setMethodCallHandler(
        [this](const MethodCall& call, const MethodResult& result) { onAudioCall(call, result); });
    recorderChannel_->setMethodCallHandler(
        [this](const MethodCall& call, const MethodResult& result) { onRecorderCall(call, result); });
}

NativeServices::~NativeServices() {
    // Both stops need the player and the recorder, so they run before anything is released, and
    // they remove the temporary files. The handlers capture this and are taken off before their
    // channels go.
    stopPlayback();
    cancelRecording();
    audioChannel_->setMethodCallHandler({});
    recorderChannel_->setMethodCallHandler({});
    audioChannel_.reset();
    recorderChannel_.reset();
    recorder_.reset();
    audioPlayer_.reset();
    audioProcessing_.reset();  // last: joins its worker and drops a pending call
}

bool NativeServices::handleWindowMessage(QEvent* message) {
    if (audioProcessing_->handleWindowMessage(message)) return true;
    const QEvent::Type type = message->type();
    if (type == window_message::kAudioPlayerEventMessage) {
        // takeEvents hands over the whole queue, so the stopPlayback below can clear the player's
        // own queue without disturbing this loop.
        for (const AudioPlayerEvent& event : audioPlayer_->takeEvents()) {
            // Only the clip that is current now; stopping it drops every later notice.
            if (event.playbackId != currentPlaybackId_ || playbackFile_.isEmpty()) continue;
            // Sent before the stop, because the event carries currentPlaybackId_ and stopPlayback
            // clears it.
            sendAudioEvent(event.kind == AudioPlayerEvent::Ended ? audio::kCompleted : audio::kError);
            stopPlayback();
        }
        return true;
    }
    if (type == window_message::mciNotifyType()) {
        const auto* notice = static_cast<AppMessageEvent*>(message);
        // Zero stands for no open device, so a notice is refused then even if its lParam is zero
        // too.
        const std::uint64_t device = recorder_ ? recorder_->openDevice() : 0;
        if (device == 0 || std::uint64_t(notice->lParam) != device) return false;  // an earlier recording's
        // This ends the recording on the host's side. A finish call that arrives afterwards finds
        // recording_ false and gets no bytes, since they have gone out with the event.
        const QByteArray bytes = stopAndReadRecording();
        if (bytes.size() >= recorder::kMinRecordingBytes) sendRecorderEvent(recorder::kFinished, recordingValue(bytes));
        else sendRecorderEvent(recorder::kInterrupted, EncodableValue());
        return true;
    }
    return false;
}

// Playback.

void NativeServices::onAudioCall(const MethodCall& call, const MethodResult& result) {
    if (call.method == audio::kPlay) {
        playAudio(call.arguments, result);
    } else if (call.method == audio::kStop) {
        stopPlayback();
        result.success();
    } else {
        result.notImplemented();
    }
}

void NativeServices::playAudio(const EncodableValue& arguments, const MethodResult& result) {
    const EncodableValue* id = arguments.member(audio::kId);
    const EncodableValue* bytes = arguments.member(audio::kBytes);
    const EncodableValue* mime = arguments.member(audio::kMime);
    // Everything is checked before stopPlayback, so a malformed, empty or oversized request leaves
    // the current clip playing.
    if (!id || !id->string() || !bytes || !bytes->bytes() || !mime || !mime->string() || bytes->bytes()->isEmpty() ||
        bytes->bytes()->size() > audio::kMaxBytes) {
        result.error(audio::kInvalidAudio, QStringLiteral("Neispravan zvučni zapis."));
        return;
    }
    stopPlayback();
    const QString& type = *mime->string();
    // A type that is neither WAV nor MPEG gets the .m4a name; it is not refused.
    const QString extension = type == audio::kMimeWav    ? QStringLiteral(".wav")
                              : type == audio::kMimeMpeg ? QStringLiteral(".mp3")
                                                         : QStringLiteral(".m4a");
    playbackFile_ = makeTempPath(kTempPrefix, extension);
    if (playbackFile_.isEmpty() || !writeWholeFile(playbackFile_, *bytes->bytes())) {
        // Also removes a file that was only partly written and leaves the members as they are with
        // nothing playing.
        stopPlayback();
        result.error(audio::kAudioError, QStringLiteral("Privremeni zvučni zapis nije moguće zapisati."));
        return;
    }
    const QByteArray playbackId = id->string()->toUtf8();
    try {
        // Without the native module this does not throw: the player queues a failure notice, the
        // call below still succeeds, and the application learns of it through the error event.
        audioPlayer_->play(playbackFile_, playbackId);
    } catch (...) {
        stopPlayback();
        result.error(audio::kAudioError, QStringLiteral("Zvučni zapis nije moguće reproducirati."));
        return;
    }
    // Setting the id after play is early enough: a notice is only looked at when its posted
    // message is handled, which is after this call has returned to the event loop.
    currentPlaybackId_ = playbackId;
    result.success();
}

void NativeServices::stopPlayback() {
    // The player lets go of the file before it is removed. This also runs with nothing playing,
    // when the file name and the id are already empty.
    audioPlayer_->stop();
    removeTempFile(playbackFile_);
    playbackFile_.clear();
    currentPlaybackId_.clear();
}

void NativeServices::sendAudioEvent(const QString& method) {
    EncodableMap arguments;
    arguments.emplace(EncodableValue(audio::kId), EncodableValue(QString::fromUtf8(currentPlaybackId_)));
    audioChannel_->invokeMethod(method, EncodableValue(std::move(arguments)));
}

// Recording.

void NativeServices::onRecorderCall(const MethodCall& call, const MethodResult& result) {
    if (call.method == recorder::kStart) {
        startRecording(result);
    } else if (call.method == recorder::kFinish) {
        finishRecording(result);
    } else if (call.method == recorder::kCancel) {
        // Succeeds whether or not a recording was running, so the application may cancel at any
        // time.
        cancelRecording();
        result.success();
    } else {
        result.notImplemented();
    }
}

void NativeServices::startRecording(const MethodResult& result) {
    // Only a recording that really started sets recording_; a start that failed earlier does not
    // block this one.
    if (recording_) {
        result.error(recorder::kBusy, QStringLiteral("Snimanje je već aktivno."));
        return;
    }
    stopPlayback();
    // Clears what an earlier attempt left behind: after a failed save, stopAndReadRecording
    // returns with recordingFile_ still set.
    cancelRecording();
    recordingFile_ = makeTempPath(kTempPrefix, QStringLiteral(".wav"));
    // The recorder is made at the first recording: its library is loaded only then.
    if (!recorder_) {
        // Once made, the recorder is kept for later recordings. While it is null, each new start
        // asks for the module again.
        if (const NativeModule* module = NativeModule::get())
            recorder_ = module->createRecorder(window_, window_message::mciNotifyType());
    }
    // Without its library there is no device to ask: that is no missing microphone, and plugging
    // one in would not help.
    if (!recorder_) {
        cancelRecording();
        result.error(recorder::kRecordingFailed, kRecorderUnavailableText);
        return;
    }
    // Each step runs only if the one before returned 0, so failure keeps the first error number
    // and the learner is told about the step that really failed. The limit of 300 000 ms is five
    // minutes.
    std::uint32_t failure = recorder_->open();
    if (failure == 0) failure = recorder_->setFormat(kRecordingSampleRate, 1, 16);
    if (failure == 0) failure = recorder_->record(kRecordingLimitMs, true);
    if (failure != 0) {
        // The device may already be open when the format or the start is refused; this closes it
        // again.
        cancelRecording();
        result.error(recorder::kRecordingFailed, recorderErrorText(failure));
        return;
    }
    recording_ = true;
    result.success();
}

QByteArray NativeServices::stopAndReadRecording() {
    // A finish without a running recording ends here with no bytes, which the callers treat like a
    // failed one.
    if (!recording_ || !recorder_) return {};
    recorder_->stop();
    // With no temporary name there is nothing to save to: the recording is lost as a failed save.
    const std::uint32_t saved =
        recordingFile_.isEmpty() ? std::uint32_t(WaveAudioDevice::kCannotSave) : recorder_->save(recordingFile_);
    // Closed only after the save, which still needs the device, and closed after a failed save as
    // well, so the next recording can open it.
    recorder_->close();
    recording_ = false;
    if (saved != 0) return {};
    QByteArray bytes;
    const bool read = readWholeFile(recordingFile_, recorder::kMaxRecordingBytes, bytes);
    removeTempFile(recordingFile_);
    recordingFile_.clear();
    // An empty array stands for every kind of failure; the callers need only compare the size with
    // the minimum.
    if (!read || bytes.isEmpty() || bytes.size() > recorder::kMaxRecordingBytes) return {};
    return bytes;
}

void NativeServices::finishRecording(const MethodResult& result) {
    const QByteArray bytes = stopAndReadRecording();
    if (bytes.size() >= recorder::kMinRecordingBytes) result.success(recordingValue(bytes));
    else result.error(recorder::kRecordingFailed, QStringLiteral("Snimka je prekratka ili nije uspjela."));
}

void NativeServices::cancelRecording() {
    if (recorder_) {
        // Not tied to recording_, because a start that failed halfway leaves the device open with
        // recording_ still false. The device is closed before its file is removed.
        recorder_->stop();
        recorder_->close();
    }
    recording_ = false;
    removeTempFile(recordingFile_);
    recordingFile_.clear();
}

void NativeServices::sendRecorderEvent(const QString& method, const EncodableValue& arguments) {
    recorderChannel_->invokeMethod(method, arguments);
}
