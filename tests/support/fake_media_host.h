#pragma once

#include "core/binary_messenger.h"
#include "core/method_channel.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The host's end of the three media channels, answering as the host program does, over the real
// messenger. One per test process (the application's ports are made once, on the messenger of the
// first use); reset() before each test. Calls can be held and answered later, so that a test can
// see what a screen shows while it waits.
class FakeMediaHost {
public:
    struct Call {
        QString channel;
        QString method;
        EncodableValue arguments;
    };

    static FakeMediaHost& instance();

    // Forgets the calls, answers held calls with an error, and restores every default.
    void reset();

    // Every call the application made, oldest first.
    QList<Call> calls;
    QList<Call> callsOf(const QString& channel, const QString& method) const;

    // While set, calls of that channel wait in `held` until answer() / answerAll().
    bool holdAudio = false;
    bool holdRecorder = false;
    bool holdProcessing = false;
    struct Held {
        Call call;
        MethodResult result;
    };
    QList<Held> held;
    // Answers the oldest held call (as the host would have answered it at once).
    void answer();
    void answerAll();

    // Playback.
    std::optional<QString> playingId;
    std::optional<QString> playRefusal;  // an "audio_error" message for the next plays
    void completePlayback();             // "completed" with the current id
    void failPlayback();                 // "error" with the current id
    void sendAudio(const QString& method, const EncodableValue& arguments);

    // Recording.
    bool recording = false;
    std::optional<QString> startRefusal;  // a "recording_failed" message (empty: none)
    bool recorderAbsent = false;          // the host does not implement the recorder
    QByteArray recordingBytes;            // what "finish" and "finished" give back
    QString recordingMime = QStringLiteral("audio/wav");
    std::optional<EncodableValue> finishReply;  // replaces the usual reply of "finish"
    // The host's 5-minute limit: the recorder stops by itself and calls "finished".
    void reachLimit();
    void interrupt();
    void sendRecorder(const QString& method, const EncodableValue& arguments);

    // Processing. The duration the host reads from a clip; by default WAV at 32,000 bytes per
    // second, 10 s for anything else.
    std::function<qint64(const QByteArray&)> durationOf;
    std::optional<QString> inspectFailure;   // an "audio_processing_failed" message
    std::optional<QString> processFailure;   // likewise for "process"
    // Replaces the usual reply of "process" (the default is an M4A of the range's length).
    std::function<EncodableValue(qint64 startMs, qint64 endMs)> processReply;

    // A WAV recording of `ms` milliseconds as the host records it (16 kHz, 16 bit, mono).
    static QByteArray wav(qint64 ms);
    // An MPEG-4 audio file's leading bytes and padding of `size` bytes.
    static QByteArray m4a(qint64 size = 2048);

    MessengerLink& link() { return link_; }

private:
    FakeMediaHost();
    void handle(const QString& channel, const MethodCall& call, const MethodResult& result);
    void answerNow(const Call& call, const MethodResult& result);
    void answerAudio(const Call& call, const MethodResult& result);
    void answerRecorder(const Call& call, const MethodResult& result);
    void answerProcessing(const Call& call, const MethodResult& result);

    MessengerLink link_;
    MethodChannel audio_;
    MethodChannel recorder_;
    MethodChannel processing_;
};
