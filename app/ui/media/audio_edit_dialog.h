#pragma once

#include "domain/skrib_document.h"
#include "ui/media/media_dialog.h"
#include "ui/shell/focus_visibility.h"

#include <QFuture>

#include <optional>

class AudioControl;
class AudioEditController;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class RangeSlider;

// "Uredi zvuk": the clip's size and duration, its purpose and the part to keep; "Spremi zvuk"
// closes with the clip kept or re-encoded.
class AudioEditDialog : public MediaDialog {
    Q_OBJECT
public:
    AudioEditDialog(QWidget* context, const SharedBytes& bytes, const QString& mime);

    const std::optional<CardSide>& result() const { return result_; }
    AudioEditController* controller() const { return controller_; }

    QLabel* sizeLabel() const { return size_; }
    QLabel* durationLabel() const { return duration_; }
    QComboBox* purposeBox() const { return purpose_; }
    RangeSlider* rangeSlider() const { return slider_; }
    QLabel* selectionLabel() const { return selection_; }
    QLabel* noteLabel() const { return note_; }
    AudioControl* audioControl() const { return audio_; }
    QLabel* errorLabel() const { return error_; }
    QProgressBar* loadingBar() const { return loading_; }
    QProgressBar* savingBar() const { return saving_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }

private:
    void refresh();

    AudioEditController* controller_;
    std::optional<CardSide> result_;
    QLabel* size_;
    QProgressBar* loading_;
    QWidget* ready_;
    QLabel* duration_;
    QLabel* purposeLabel_;
    QComboBox* purpose_;
    QLabel* caption_;
    RangeSlider* slider_;
    QLabel* selection_;
    QLabel* note_;
    AudioControl* audio_;
    QProgressBar* saving_;
    QLabel* error_;
    QPushButton* cancel_;
    QPushButton* save_;
    FocusParking focusParking_;
};

// Stops the playing clip, then opens the dialog over context's window; gives the side holding
// only `audio` and `audioType`, or none when cancelled or when context has gone.
QFuture<std::optional<CardSide>> editAudio(QWidget* context, const SharedBytes& bytes, const QString& mime);
