#pragma once

#include "data/async/async_task.h"
#include "domain/shared_bytes.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

// The play/stop button of one clip, its duration once known and its playback error. The clip
// stops when the control goes away and whenever the application stops being the active one.
// Owners that show a side's clip make a new control for another buffer (or call setClip).
class AudioControl : public QWidget {
    Q_OBJECT
public:
    AudioControl(const SharedBytes& bytes, const QString& mime, const QString& label, QWidget* parent = nullptr);
    ~AudioControl() override;

    // Another clip for the same control: its own clip stops and the duration is read again.
    // The same buffer with another type only changes what is sent on the next play.
    void setClip(const SharedBytes& bytes, const QString& mime);

    const QString& id() const { return id_; }
    const SharedBytes& bytes() const { return bytes_; }
    std::optional<qint64> durationMs() const { return durationMs_; }

    QPushButton* button() const { return button_; }
    QLabel* durationLabel() const { return duration_; }
    QLabel* errorLabel() const { return error_; }

private:
    void refresh();
    AsyncTask<void> loadDuration();
    void pressed();

    const QString id_;
    SharedBytes bytes_;
    QString mime_;
    QString label_;
    std::optional<qint64> durationMs_;
    QPushButton* button_;
    QLabel* duration_;
    QLabel* error_;
};
