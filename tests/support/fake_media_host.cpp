/*
 * Plays the host's part for audio, recorder and processing calls from plain in-memory state that a
 * test sets beforehand. A call enters through handle, which logs it and either queues it or passes
 * it to answerNow, and that picks the answering method by channel name. Events travel the other
 * way, from methods such as completePlayback or reachLimit through invokeMethod. The channels are
 * not independent: a recording that starts ends the current playback. Answers depend on the state
 * at the moment of answering, not of arrival.
 */
#include "support/fake_media_host.h"

#include "channels/audio.h"
#include "channels/audio_processing.h"
#include "channels/recorder.h"
#include "data/ports/host_messenger.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace audio = channels::audio;
namespace recorder = channels::recorder;
namespace ap = channels::audio_processing;

FakeMediaHost& FakeMediaHost::instance() {
    static FakeMediaHost* host = new FakeMediaHost();  // lives as long as the test process
    return *host;
}

// The channels are built on link_, which is declared before them in the class and so already
// exists here; keep that order.
FakeMediaHost::FakeMediaHost()
    : audio_(link_.hostSide(), audio::kName),
      recorder_(link_.hostSide(), recorder::kName),
      processing_(link_.hostSide(), ap::kName) {
    setHostMessenger(link_.appSide());
    for (MethodChannel* channel : {&audio_, &recorder_, &processing_}) {
        // One handler serves all three channels, and the captured name is what tells them apart
        // later on.
        const QString name = channel->name();
        channel->setMethodCallHandler(
            [this, name](const MethodCall& call, const MethodResult& result) { handle(name, call, result); });
    }
    // Gives durationOf and recordingBytes their first values; without it the first valid
    // processing call would invoke an empty std::function, which throws.
    reset();
}

void FakeMediaHost::reset() {
    // Queued calls get an error rather than being dropped, so that no caller is left waiting for a
    // reply.
    for (Held& h : held) h.result.error(QStringLiteral("test_reset"), QStringLiteral("Test je završio."));
    held.clear();
    // Comes before the log is cleared, so that a call reaching handle during this delivery does
    // not show up in the next test's log.
    link_.deliverPending();
    calls.clear();
    holdAudio = holdRecorder = holdProcessing = false;
    playingId.reset();
    playRefusal.reset();
    recording = false;
    startRefusal.reset();
    recorderAbsent = false;
    recordingBytes = wav(2000);
    recordingMime = QStringLiteral("audio/wav");
    finishReply.reset();
    durationOf = [](const QByteArray& bytes) -> qint64 {
        // Takes off the 44 header bytes: the default recording of 64,044 bytes gives 64,000 * 1000
        // / 32,000 = 2000 ms. A clip with no samples still counts as 1 ms.
        if (bytes.startsWith("RIFF")) return std::max<qint64>(1, (bytes.size() - 44) * 1000 / 32000);
        return 10'000;
    };
    inspectFailure.reset();
    processFailure.reset();
    processReply = nullptr;
}

QList<FakeMediaHost::Call> FakeMediaHost::callsOf(const QString& channel, const QString& method) const {
    QList<Call> found;
    for (const Call& c : calls)
        if (c.channel == channel && c.method == method) found << c;
    return found;
}

void FakeMediaHost::handle(const QString& channel, const MethodCall& call, const MethodResult& result) {
    Call c{channel, call.method, call.arguments};
    // Logged before any decision, so calls also holds the calls that are queued or refused.
    calls << c;
    const bool hold = (channel == audio::kName && holdAudio) || (channel == recorder::kName && holdRecorder) ||
                      (channel == ap::kName && holdProcessing);
    if (hold) {
        // The host's processing refuses a second job while one runs.
        if (channel == ap::kName && !held.isEmpty())
            for (const Held& h : held)
                if (h.call.channel == ap::kName) {
                    // The refused job does not enter the queue, so a later answer() still meets
                    // the first one. Queued audio and recorder calls do not count as a running
                    // job.
                    result.error(ap::kBusy, QStringLiteral("Obrada zvuka već je u tijeku."));
                    return;
                }
        held << Held{c, result};
        return;
    }
    answerNow(c, result);
}

void FakeMediaHost::answer() {
    if (held.isEmpty()) return;
    // Taken out of the queue before it is answered, so the queue no longer contains it if the
    // reply sets off another call. A refusal set while the call waited takes effect now.
    Held h = held.takeFirst();
    answerNow(h.call, h.result);
}

void FakeMediaHost::answerAll() {
    while (!held.isEmpty()) answer();
}

void FakeMediaHost::answerNow(const Call& call, const MethodResult& result) {
    // The last branch needs no test, since handlers are registered for these three channel names
    // only.
    if (call.channel == audio::kName) answerAudio(call, result);
    else if (call.channel == recorder::kName) answerRecorder(call, result);
    else answerProcessing(call, result);
}

void FakeMediaHost::answerAudio(const Call& call, const MethodResult& result) {
    const EncodableValue& a = call.arguments;
    if (call.method == audio::kPlay) {
        const EncodableValue* id = a.member(audio::kId);
        const EncodableValue* bytes = a.member(audio::kBytes);
        const EncodableValue* mime = a.member(audio::kMime);
        // Cleared before the checks, so a play that is refused also ends whatever was playing.
        playingId.reset();
        // Each pointer is tested before it is followed, since an argument may be absent or of
        // another type. A malformed clip gets this error even while playRefusal is set.
        if (!id || !id->string() || !bytes || !bytes->bytes() || !mime || !mime->string() ||
            bytes->bytes()->isEmpty() || bytes->bytes()->size() > audio::kMaxBytes) {
            result.error(audio::kInvalidAudio, QStringLiteral("Neispravan zvučni zapis."));
            return;
        }
        if (playRefusal) {
            result.error(audio::kAudioError, *playRefusal);
            return;
        }
        playingId = *id->string();
        result.success();
    } else if (call.method == audio::kStop) {
        // Stopping succeeds whether or not anything plays, and sends no event.
        playingId.reset();
        result.success();
    } else {
        result.notImplemented();
    }
}

void FakeMediaHost::completePlayback() {
    // Without a current id there is nothing to report, so a clip that was stopped or displaced by
    // a recording cannot complete afterwards.
    if (!playingId) return;
    sendAudio(audio::kCompleted, EncodableMap{{EncodableValue(audio::kId), EncodableValue(*playingId)}});
    playingId.reset();
}

void FakeMediaHost::failPlayback() {
    if (!playingId) return;
    sendAudio(audio::kError, EncodableMap{{EncodableValue(audio::kId), EncodableValue(*playingId)}});
    playingId.reset();
}

// Sends whatever it is given and leaves playingId alone, so a test can also report an id that is
// not playing.
void FakeMediaHost::sendAudio(const QString& method, const EncodableValue& arguments) {
    audio_.invokeMethod(method, arguments);
}

void FakeMediaHost::answerRecorder(const Call& call, const MethodResult& result) {
    // Checked ahead of the method, so even "cancel" is answered as not implemented.
    if (recorderAbsent) {
        result.notImplemented();
        return;
    }
    if (call.method == recorder::kStart) {
        // An active recording is reported as busy even if startRefusal is set.
        if (recording) {
            result.error(recorder::kBusy, QStringLiteral("Snimanje je već aktivno."));
        } else if (startRefusal) {
            // An empty startRefusal is still a refusal, but one sent without a message; only an
            // unset one lets the recording start.
            if (startRefusal->isEmpty()) result.error(recorder::kRecordingFailed);
            else result.error(recorder::kRecordingFailed, *startRefusal);
        } else {
            // Playback ends silently here: no "completed" is sent, and completePlayback does
            // nothing afterwards.
            playingId.reset();
            recording = true;
            result.success();
        }
    } else if (call.method == recorder::kFinish) {
        // Remembered because the recording is over whatever the reply turns out to be, a failure
        // included.
        const bool was = recording;
        recording = false;
        // Takes precedence over the checks below, so it is sent even if no recording was running.
        if (finishReply) {
            result.success(*finishReply);
        } else if (!was || recordingBytes.size() < recorder::kMinRecordingBytes) {
            result.error(recorder::kRecordingFailed, QStringLiteral("Snimka je prekratka ili nije uspjela."));
        } else {
            result.success(EncodableMap{{EncodableValue(recorder::kBytes), EncodableValue(recordingBytes)},
                                        {EncodableValue(recorder::kMime), EncodableValue(recordingMime)}});
        }
    } else if (call.method == recorder::kCancel) {
        recording = false;
        result.success();
    } else {
        result.notImplemented();
    }
}

void FakeMediaHost::reachLimit() {
    if (!recording) return;
    // Ended before the event goes out, so a "finish" that arrives later fails unless finishReply
    // is set. Unlike "finish", this path does not check the minimum size.
    recording = false;
    sendRecorder(recorder::kFinished,
                 EncodableMap{{EncodableValue(recorder::kBytes), EncodableValue(recordingBytes)},
                              {EncodableValue(recorder::kMime), EncodableValue(recordingMime)}});
}

void FakeMediaHost::interrupt() {
    if (!recording) return;
    recording = false;
    // The recording is lost: no bytes go with the event, and a later "finish" finds nothing
    // running.
    sendRecorder(recorder::kInterrupted, EncodableValue());
}

void FakeMediaHost::sendRecorder(const QString& method, const EncodableValue& arguments) {
    recorder_.invokeMethod(method, arguments);
}

void FakeMediaHost::answerProcessing(const Call& call, const MethodResult& result) {
    const EncodableValue& a = call.arguments;
    const EncodableValue* bytes = a.member(ap::kBytes);
    const EncodableValue* mime = a.member(ap::kMime);
    const bool typeKnown = mime && mime->string() &&
                           (*mime->string() == QLatin1String("audio/wav") || *mime->string() == QLatin1String("audio/mpeg") ||
                            *mime->string() == QLatin1String("audio/mp4"));
    if (call.method != ap::kInspect && call.method != ap::kProcess) {
        result.notImplemented();
        return;
    }
    // Both methods share these checks, so durationOf only sees clips within the size limits and of
    // a known type.
    if (!bytes || !bytes->bytes() || bytes->bytes()->size() < ap::kMinInputBytes ||
        bytes->bytes()->size() > ap::kMaxInputBytes || !typeKnown) {
        result.error(ap::kInvalidAudio, QStringLiteral("Neispravan ili prevelik zvučni zapis."));
        return;
    }
    const qint64 duration = durationOf(*bytes->bytes());
    if (call.method == ap::kInspect) {
        if (inspectFailure) {
            result.error(ap::kFailed, *inspectFailure);
            return;
        }
        result.success(EncodableMap{{EncodableValue(ap::kDurationMs), EncodableValue(qint64(duration))},
                                    {EncodableValue(ap::kBitrate), EncodableValue(128'000)}});
        return;
    }
    const EncodableValue* start = a.member(ap::kStartMs);
    const EncodableValue* end = a.member(ap::kEndMs);
    const EncodableValue* profile = a.member(ap::kProfile);
    // Malformed arguments have error codes of their own, while a well-formed range that does not
    // fit the clip fails further down with kFailed.
    if (!start || !end || !start->toInteger() || !end->toInteger()) {
        result.error(ap::kInvalidRange, QStringLiteral("Neispravan raspon zvučnog zapisa."));
        return;
    }
    if (!profile || !profile->string() || (*profile->string() != ap::kSpeech && *profile->string() != ap::kMusic)) {
        result.error(ap::kInvalidProfile, QStringLiteral("Neispravan način obrade zvuka."));
        return;
    }
    const qint64 startMs = *start->toInteger(), endMs = *end->toInteger();
    // For a 2000 ms clip, 1900 to 2000 passes, 1901 to 2000 is too short and 0 to 2001 runs past
    // the end. A reversed range gives a negative length and is refused by the same test.
    if (startMs < 0 || endMs > duration || endMs - startMs < 100) {
        result.error(ap::kFailed, QStringLiteral("Odaberi barem 0,1 sekundu zvuka unutar snimke."));
        return;
    }
    // Comes after the argument checks, so a bad request keeps its own error even while this
    // failure is set.
    if (processFailure) {
        result.error(ap::kFailed, *processFailure);
        return;
    }
    if (processReply) {
        result.success(processReply(startMs, endMs));
        return;
    }
    // The duration follows the range, 1500 ms for 500 to 2000, but the bytes are the same for
    // every range. Inspecting them with the default durationOf gives 10 s.
    result.success(EncodableMap{{EncodableValue(ap::kDurationMs), EncodableValue(qint64(endMs - startMs))},
                                {EncodableValue(ap::kBitrate), EncodableValue(96'000)},
                                {EncodableValue(ap::kBytes), EncodableValue(m4a())},
                                {EncodableValue(ap::kMime), EncodableValue(QStringLiteral("audio/mp4"))}});
}

QByteArray FakeMediaHost::wav(qint64 ms) {
    // 16,000 samples of 2 bytes a second make 32 bytes per millisecond, so 1000 ms is 32,000 bytes
    // of silence after the 44-byte header.
    const qint64 data = ms * 32;
    QByteArray bytes(44 + data, '\0');
    // WAV stores its numbers in little-endian order, whatever the machine's own order is.
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, bytes.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, bytes.data() + at); };
    memcpy(bytes.data(), "RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes, hence 36 and not 44.
    put32(4, quint32(36 + data));
    memcpy(bytes.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, 16000);
    // Bytes per second, which must agree with the rate, the 2-byte frame and the 16-bit samples
    // written around it.
    put32(28, 32000);
    put16(32, 2);
    put16(34, 16);
    memcpy(bytes.data() + 36, "data", 4);
    put32(40, quint32(data));
    return bytes;
}

QByteArray FakeMediaHost::m4a(qint64 size) {
    // At least 16 bytes, so that the 12 copied below fit even when a smaller size is asked for.
    QByteArray bytes(std::max<qint64>(size, 16), '\0');
    // The literal is split because "f" is a hex digit and would otherwise be read as part of the
    // \x18 escape. The length is given because the leading zeros would end a C string.
    memcpy(bytes.data(), "\0\0\0\x18" "ftypM4A ", 12);
    return bytes;
}
