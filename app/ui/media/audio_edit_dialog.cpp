/*
 * Builds the sound editing dialog on top of an AudioEditController and offers it to callers as a
 * future. The widgets decide nothing themselves: a purpose, a range request or a press of the save
 * button goes to the controller, whose changed signal runs refresh, and refresh rewrites the view
 * from the controller's state. The saved signal stores the side in result_ and closes the dialog;
 * cancelling closes it with result_ empty. editAudio waits for the playing clip to stop before it
 * creates the dialog, and DialogAnswer ties that dialog to the future already returned.
 */
#include "ui/media/audio_edit_dialog.h"

#include "data/async/async_task.h"
#include "data/ports/card_audio.h"
#include "domain/audio_time.h"
#include "ui/media/audio_control.h"
#include "ui/media/audio_edit_controller.h"
#include "ui/media/range_slider.h"
#include "ui/shell/dialog_answer.h"
#include "ui/shell/dialog_default_button.h"
#include "ui/shell/plain_label.h"
#include "ui/shell/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// A range of 0 to 0 puts a QProgressBar in its busy mode, which shows movement without a
// percentage; neither loading nor saving has a figure to show here.
QProgressBar* spinner(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    return bar;
}

}  // namespace

AudioEditDialog::AudioEditDialog(QWidget* context, const SharedBytes& bytes, const QString& mime)
    : MediaDialog(context, QStringLiteral("Uredi zvuk"), 440) {
    setObjectName(QStringLiteral("audio-edit-dialog"));
    // The dialog is the controller's QObject parent, so the controller is deleted with it and
    // needs no deletion of its own.
    controller_ = new AudioEditController(bytes, mime, this);
    QVBoxLayout* column = body();
    size_ = plainLabel(controller_->sizeText(), this, LabelLines::wrapped);
    size_->setObjectName(QStringLiteral("audio-size"));
    column->addWidget(size_);
    loading_ = spinner(this);
    column->addWidget(loading_);

    // Everything that makes sense only with a known duration sits in this one container, so
    // refresh can show or hide it as a whole.
    ready_ = new QWidget(this);
    auto* readyColumn = new QVBoxLayout(ready_);
    readyColumn->setContentsMargins(0, 0, 0, 0);
    readyColumn->setSpacing(8);
    duration_ = plainLabel(QString(), ready_, LabelLines::wrapped);
    duration_->setObjectName(QStringLiteral("audio-edit-duration"));
    purposeLabel_ = plainLabel(QStringLiteral("Namjena zvuka"), ready_, LabelLines::wrapped);
    purpose_ = new QComboBox(ready_);
    purpose_->setObjectName(QStringLiteral("audio-purpose"));
    purpose_->setAccessibleName(QStringLiteral("Namjena zvuka"));
    // The enum value travels as item data. The activated handler and findData in refresh both go
    // by that data, so the entries can be reordered without touching either.
    purpose_->addItem(QStringLiteral("Govor — manja datoteka"), int(AudioQuality::speech));
    purpose_->addItem(QStringLiteral("Glazba — viša kvaliteta"), int(AudioQuality::music));
    purpose_->addItem(QStringLiteral("Izvorna kvaliteta"), int(AudioQuality::original));
    caption_ = plainLabel(QStringLiteral("Početak i završetak"), ready_, LabelLines::wrapped);
    slider_ = new RangeSlider(ready_);
    slider_->setObjectName(QStringLiteral("audio-range"));
    // The slider works in milliseconds held as doubles; the value is rounded before it is
    // formatted, so 1499.6 reaches audioTime as 1500.
    slider_->setLabelText([](double ms) { return audioTime(std::lround(ms)); });
    // The labels show whole seconds: a key press moves a handle by one, never by less than they show.
    slider_->setSingleStep(1000);
    selection_ = plainLabel(QString(), ready_, LabelLines::wrapped);
    selection_->setObjectName(QStringLiteral("audio-selection"));
    note_ = plainLabel(QString(), ready_, LabelLines::wrapped);
    note_->setObjectName(QStringLiteral("audio-note"));
    audio_ = new AudioControl(bytes, mime, QStringLiteral("Izvorni zapis"), ready_);
    // The casts give the braced list a single element type, without which the loop could not
    // deduce it from pointers to different classes. The order of the list is the order on screen.
    for (QWidget* w : {static_cast<QWidget*>(duration_), static_cast<QWidget*>(purposeLabel_),
                       static_cast<QWidget*>(purpose_), static_cast<QWidget*>(caption_), static_cast<QWidget*>(slider_),
                       static_cast<QWidget*>(selection_), static_cast<QWidget*>(note_), static_cast<QWidget*>(audio_)})
        readyColumn->addWidget(w);
    column->addWidget(ready_);

    saving_ = spinner(this);
    column->addWidget(saving_);
    error_ = plainLabel(QString(), this, LabelLines::wrapped);
    error_->setObjectName(QStringLiteral("audio-edit-error"));
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().error.name()));
    column->addWidget(error_);

    cancel_ = Theme::textButton(QStringLiteral("Odustani"), this);
    save_ = Theme::filledButton(QStringLiteral("Spremi zvuk"), this);
    actions()->addWidget(cancel_);
    actions()->addWidget(save_);

    // Connected only now that the widgets exist, because refresh writes to nearly all of them.
    connect(controller_, &AudioEditController::changed, this, [this] { refresh(); });
    connect(controller_, &AudioEditController::saved, this, [this](const CardSide& side) {
        // The result is stored before done closes the dialog, so it is in place for whoever reads
        // it on closing.
        result_ = side;
        done(true);
    });
    // QComboBox emits activated for a choice by the user only, so the setCurrentIndex call in
    // refresh does not come back here as a new choice.
    connect(purpose_, &QComboBox::activated, this,
            [this](int index) { controller_->setQuality(AudioQuality(purpose_->itemData(index).toInt())); });
    connect(slider_, &RangeSlider::requested, controller_, &AudioEditController::setRange);
    connect(cancel_, &QPushButton::clicked, this, [this] { done(false); });
    connect(save_, &QPushButton::clicked, controller_, &AudioEditController::save);
    DialogDefaultButton::set(this, save_);
    // The focus waits on the dialog, so Enter saves rather than throwing the clip away.
    setInitialFocus(this);
    // Shows the loading state first. The connections above are already made, so a changed signal
    // from load is not missed however early it comes.
    refresh();
    controller_->load();
}

// Rewrites the view from the controller without remembering what changed, so it may run any number
// of times. With neither info nor error the loading bar shows; with info the controls show; with
// an error and no info the error text shows and saving stays disabled.
void AudioEditDialog::refresh() {
    const AudioEditController& c = *controller_;
    const bool known = c.info().has_value();
    const bool busy = c.busy();
    loading_->setVisible(!known && !c.error());
    ready_->setVisible(known);
    if (known) {
        duration_->setText(QStringLiteral("Trajanje: ") + audioTime(c.info()->durationMs));
        // The slider shares the milliseconds of rangeStart and rangeEnd: a clip of 65000 ms gives
        // a range of 0 to 65000, which the single step of 1000 divides into 65 key presses.
        slider_->setRange(0, double(c.info()->durationMs));
    }
    slider_->setValues(c.rangeStart(), c.rangeEnd());
    purpose_->setCurrentIndex(purpose_->findData(int(c.quality())));
    selection_->setText(c.selectionText());
    note_->setText(c.quality() == AudioQuality::original
                       ? QStringLiteral("Zadržava se izvorna datoteka, bez izrezivanja. Najviše 10 MB.")
                       : QStringLiteral("Govor: AAC, mono, oko 96 kb/s. Glazba: AAC, do 192 kb/s. Mali komprimirani "
                                        "zapisi čuvaju se bez ponovnog kodiranja. Izrezivanje stvara novi AAC zapis."));
    // While it saves the focus waits on the dialog, then goes back to the control it was on.
    if (busy) focusParking_.park(this);
    // Controls one by one, never their container.
    purpose_->setEnabled(!busy);
    // The original file is kept whole, so with that choice there is no range to set, even when
    // nothing is being saved.
    slider_->setEnabled(!busy && c.quality() != AudioQuality::original);
    audio_->setVisible(!busy);
    saving_->setVisible(busy);
    error_->setText(c.error().value_or(QString()));
    error_->setVisible(c.error().has_value());
    cancel_->setEnabled(!busy);
    save_->setEnabled(known && !busy);
    // Goes together with the disabled cancel button: without it, Escape or the back action could
    // still close the dialog in the middle of a save.
    setBlocking(busy);
    // Comes after the controls are enabled again, since a disabled widget cannot take the focus.
    // Parking comes before they are disabled for the matching reason: Qt moves the focus off a
    // widget that is being disabled.
    if (!busy) focusParking_.release(this);
    relayout();
}

namespace {

// Opens the dialog once the clip that plays has stopped. The caller's end drops the answer, whose
// future then ends without a value.
AsyncTask<void> openWhenStopped(QWidget* caller, SharedBytes bytes, QString mime,
                                DialogAnswer<std::optional<CardSide>> answer) {
    const QFuture<void> stopped = CardAudio::stopActive();
    co_await unlessDropped(caller, stopped);  // never fails
    // The caller is still there at this point, as the wait above ends the coroutine otherwise;
    // that is why it can serve as the context.
    auto* dialog = new AudioEditDialog(caller, bytes, mime);
    // Attached before opening, so the answer already follows the dialog when it can first be
    // closed.
    answer.follow(dialog);
    dialog->open();
}

}  // namespace

// Returns at once, usually before the dialog exists. The coroutine takes its own copies of the
// bytes, the type and the answer, so it does not depend on these references after its first
// suspension.
QFuture<std::optional<CardSide>> editAudio(QWidget* context, const SharedBytes& bytes, const QString& mime) {
    const DialogAnswer<std::optional<CardSide>> answer;
    QFuture<std::optional<CardSide>> future = answer.future();
    openWhenStopped(context, bytes, mime, answer);
    return future;
}
