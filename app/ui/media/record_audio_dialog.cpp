/*
 * Runs the recording dialog and its hand-over to the trimming dialog. One button starts and
 * finishes a recording through RecordingController, whose changed signal makes refresh rewrite the
 * view. Accepting a recording runs useRecording, which opens editAudio over this dialog and closes
 * with the side it gives, or comes back here when trimming is cancelled. recordAudio opens the
 * dialog and passes its outcome on as a future.
 */
#include "ui/media/record_audio_dialog.h"

#include "ui/media/audio_control.h"
#include "ui/media/audio_edit_dialog.h"
#include "ui/media/media_icons.h"
#include "ui/media/recording_controller.h"
#include "ui/shell/dialog_answer.h"
#include "ui/shell/theme.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

RecordAudioDialog::RecordAudioDialog(QWidget* context, RecordingClock::Factory clock)
    : MediaDialog(context, QStringLiteral("Snimi zvučni zapis"), 440) {
    setObjectName(QStringLiteral("record-audio-dialog"));
    controller_ = new RecordingController(std::move(clock), this);
    QVBoxLayout* column = body();
    intro_ = new QLabel(
        QStringLiteral("Snimanje traje najviše 5 minuta. Mikrofon se uključuje tek nakon pritiska na Počni snimati."),
        this);
    intro_->setTextFormat(Qt::PlainText);
    intro_->setWordWrap(true);
    column->addWidget(intro_);
    clock_ = new QLabel(this);
    clock_->setObjectName(QStringLiteral("recording-clock"));
    clock_->setTextFormat(Qt::PlainText);
    clock_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().error.name()));
    clock_->setAccessibleDescription(QStringLiteral("live"));
    column->addWidget(clock_);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("recording-message"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    column->addWidget(message_);
    main_ = Theme::outlinedButton(QString(), this);
    main_->setObjectName(QStringLiteral("recording-main"));
    column->addWidget(main_);

    cancel_ = Theme::textButton(QStringLiteral("Odustani"), this);
    use_ = Theme::filledButton(QStringLiteral("Upotrijebi snimku"), this);
    actions()->addWidget(cancel_);
    actions()->addWidget(use_);

    connect(controller_, &RecordingController::changed, this, [this] { refresh(); });
    // The press asks the controller what to do, the same state from which refresh picks the
    // button's icon and text.
    connect(main_, &QPushButton::clicked, this, [this] {
        if (controller_->recording()) controller_->finish();
        else controller_->start();
    });
    connect(cancel_, &QPushButton::clicked, this, [this] { done(false); });
    connect(use_, &QPushButton::clicked, this, [this] { useRecording(); });
    // Closing is cancelling, in whatever state.
    connect(this, &ModalOverlay::finished, controller_, &RecordingController::close);
    setInitialFocus(main_);
    // The main button was created without a text; this first pass gives it one and hides the
    // clock.
    refresh();
}

// Covers a dialog destroyed without having been closed. The controller is a child object, so it is
// still alive in this body and is deleted only afterwards.
RecordAudioDialog::~RecordAudioDialog() { controller_->close(); }

void RecordAudioDialog::refresh() {
    const RecordingController& c = *controller_;
    clock_->setVisible(c.recording());
    // The changed signal may come without a new clock text; the comparison keeps a screen reader
    // from being told the same time again.
    if (c.recording() && clock_->text() != c.clockText()) {
        clock_->setText(c.clockText());
        QAccessibleValueChangeEvent event(clock_, c.clockText());
        QAccessible::updateAccessibility(&event);
    }
    // The control is made per recording, so another recording gets its own.
    const bool showAudio = c.bytes() && !c.busy();
    // A different buffer means another recording, so the control made for the earlier one must go.
    if (audio_ && (!showAudio || !audio_->bytes().sameBuffer(c.bytes()))) {
        // Deleted at once rather than later, so that the layout no longer counts it when relayout
        // measures the body.
        delete audio_.data();
        audio_ = nullptr;
    }
    if (showAudio && !audio_) {
        audio_ = new AudioControl(c.bytes(), c.mime(), QStringLiteral("Nova snimka"), this);
        // Takes the place of the message in the column and pushes it down, which puts the control
        // between the clock and the message.
        body()->insertWidget(body()->indexOf(message_), audio_);
        // Shown now, not once the event loop is back: the panel is fitted to the body below, and a
        // control still hidden then would leave it too short for the body.
        audio_->show();
    }
    message_->setText(c.message().value_or(QString()));
    message_->setVisible(c.message().has_value());
    const QColor colour = Theme::scheme().primary;
    if (c.recording()) {
        main_->setIcon(media_icons::stop(colour));
        main_->setText(QStringLiteral("Zaustavi snimanje"));
    } else {
        main_->setIcon(media_icons::microphone(colour));
        main_->setText(c.bytes() ? QStringLiteral("Snimi ponovno") : QStringLiteral("Počni snimati"));
    }
    // trimming_ covers the time the trimming dialog is open, when the controller itself need not
    // be busy.
    const bool locked = c.busy() || trimming_;
    // While the buttons are locked the focus waits on the dialog, then goes back to the one pressed.
    if (locked) focusParking_.park(this);
    main_->setEnabled(!locked);
    cancel_->setEnabled(!locked);
    use_->setEnabled(c.bytes() && !c.recording() && !locked);
    if (!locked) focusParking_.release(this);
    // Blocking follows the controller alone: trimming_ disables the buttons but does not set it.
    setBlocking(c.busy());
    relayout();
}

// Hands the finished recording to the trimming dialog and waits for the answer. The buttons stay
// locked until it arrives, so a second press cannot start another trim.
AsyncTask<void> RecordAudioDialog::useRecording() {
    const RecordingController& c = *controller_;
    if (!c.bytes() || c.recording() || c.busy()) co_return;
    trimming_ = true;
    // Locks the buttons and parks the focus before the other dialog opens.
    refresh();
    const QFuture<std::optional<CardSide>> trimmed = editAudio(this, c.bytes(), c.mime());
    // The fallback is an empty optional, so a missing answer takes the same path as a cancelled
    // trim.
    const std::optional<CardSide> side = co_await answerOr(this, trimmed, std::optional<CardSide>());
    // Lowered before the refresh below, which would otherwise keep the buttons locked.
    trimming_ = false;
    // Cancelling the trim keeps this dialog open with its recording, which can be trimmed again or
    // recorded anew.
    if (!side) {
        refresh();
        co_return;
    }
    result_ = side;
    done(true);
}

QFuture<std::optional<CardSide>> recordAudio(QWidget* context, RecordingClock::Factory clock) {
    const DialogAnswer<std::optional<CardSide>> answer;
    QFuture<std::optional<CardSide>> future = answer.future();
    if (!context || !context->window()) {
        // With no window to open over, the answer is given right away, so the caller's future does
        // not wait for a dialog that will never exist.
        answer(std::nullopt);
        return future;
    }
    auto* dialog = new RecordAudioDialog(context, std::move(clock));
    answer.follow(dialog);
    dialog->open();
    return future;
}
