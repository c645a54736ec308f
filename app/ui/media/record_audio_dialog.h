#pragma once

#include "data/async/async_task.h"
#include "domain/skrib_document.h"
#include "ui/media/media_dialog.h"
#include "ui/media/recording_clock.h"
#include "ui/shell/focus_visibility.h"

#include <QFuture>
#include <QPointer>

#include <optional>

class AudioControl;
class QLabel;
class QPushButton;
class RecordingController;

// "Snimi zvučni zapis": records through the host, plays the recording back and hands it through
// the trim dialog. Closing it in any state asks the host to drop what is still open.
class RecordAudioDialog : public MediaDialog {
    Q_OBJECT
public:
    explicit RecordAudioDialog(QWidget* context, RecordingClock::Factory clock = RecordingClock::system);
    ~RecordAudioDialog() override;

    const std::optional<CardSide>& result() const { return result_; }
    RecordingController* controller() const { return controller_; }

    QLabel* clockLabel() const { return clock_; }
    QLabel* messageLabel() const { return message_; }
    AudioControl* audioControl() const { return audio_; }
    QPushButton* mainButton() const { return main_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* useButton() const { return use_; }

private:
    void refresh();
    AsyncTask<void> useRecording();

    RecordingController* controller_;
    std::optional<CardSide> result_;
    QLabel* intro_;
    QLabel* clock_;
    QPointer<AudioControl> audio_;
    QLabel* message_;
    QPushButton* main_;
    QPushButton* cancel_;
    QPushButton* use_;
    bool trimming_ = false;
    FocusParking focusParking_;
};

// Opens the dialog over context's window; gives a side holding only `audio` and `audioType`, or
// none when cancelled or when the window goes away.
QFuture<std::optional<CardSide>> recordAudio(QWidget* context, RecordingClock::Factory clock = RecordingClock::system);
