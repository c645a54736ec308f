#pragma once

#include "data/async/async_task.h"
#include "data/ports/audio_recorder_port.h"
#include "data/ports/recorded_audio.h"
#include "ui/media/recording_clock.h"

#include <QObject>

#include <memory>
#include <optional>

// The state of the recording dialog and its calls to the host's recorder, without widgets.
// One call to the host at a time (`busy`); the host's "finished" and "interrupted" are heard
// while the controller lives and until close().
class RecordingController : public QObject {
    Q_OBJECT
public:
    explicit RecordingController(RecordingClock::Factory clock = RecordingClock::system, QObject* parent = nullptr);
    ~RecordingController() override;

    bool recording() const { return recording_; }
    bool busy() const { return busy_; }
    int seconds() const { return seconds_; }
    const SharedBytes& bytes() const { return bytes_; }
    const QString& mime() const { return mime_; }
    const std::optional<QString>& message() const { return message_; }
    // "● Snimanje m:ss".
    QString clockText() const;

    AsyncTask<void> start();
    AsyncTask<void> finish();
    // Stops the clock, stops listening to the host and asks it to drop any open recording.
    void close();

signals:
    void changed();

private:
    void accept(const RecordedAudio& audio);
    void interrupted();
    void startClock();
    void stopClock();

    RecordingClock::Factory clockFactory_;
    std::unique_ptr<RecordingClock> clock_;
    std::unique_ptr<AudioRecorderPort::Listening> listening_;
    bool recording_ = false;
    bool busy_ = false;
    int seconds_ = 0;
    SharedBytes bytes_;
    QString mime_;
    std::optional<QString> message_;
    bool closed_ = false;
    int accepted_ = 0;  // recordings accepted so far
};
