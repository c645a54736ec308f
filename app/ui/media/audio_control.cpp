/*
 * Shows one clip's play button, duration and error, and keeps them in step with the player that
 * all controls share. The control holds no playing flag of its own: it compares its id with the
 * active and the failed id in CardAudio, and refresh redraws everything from that. The duration
 * arrives later from loadDuration, which runs at construction and again when setClip brings
 * another buffer.
 */
#include "ui/media/audio_control.h"

#include "data/async/async_task.h"
#include "data/ports/audio_processor.h"
#include "data/ports/card_audio.h"
#include "domain/audio_time.h"
#include "ui/media/media_icons.h"
#include "ui/shell/theme.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AudioControl::AudioControl(const SharedBytes& bytes, const QString& mime, const QString& label, QWidget* parent)
    : QWidget(parent), id_(CardAudio::nextId()), bytes_(bytes), mime_(mime), label_(label) {
    setObjectName(QStringLiteral("audio-control"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    button_ = Theme::outlinedButton(QString(), this);
    button_->setObjectName(QStringLiteral("audio-play"));
    duration_ = new QLabel(this);
    duration_->setObjectName(QStringLiteral("audio-duration"));
    duration_->setTextFormat(Qt::PlainText);
    duration_->setFont(Theme::font(Theme::TextStyle::BodySmall));
    error_ = new QLabel(QStringLiteral("Zvuk se ne može reproducirati. Provjeri zvučnu datoteku."), this);
    error_->setObjectName(QStringLiteral("audio-error"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setAccessibleName(QStringLiteral("Pogreška reprodukcije zvuka"));
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().error.name()));
    column->addWidget(button_);
    column->addWidget(duration_);
    column->addWidget(error_);

    connect(button_, &QPushButton::clicked, this, [this] { pressed(); });
    // Both ids are shared by all controls, so each control hears of every change and finds out in
    // refresh whether it is the one concerned. This is also how a button returns to play when
    // another clip starts.
    connect(&CardAudio::active(), &ObservableId::changed, this, [this] { refresh(); });
    connect(&CardAudio::error(), &ObservableId::changed, this, [this] { refresh(); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Stops by id, so a control whose clip is not the one playing leaves the others alone.
        if (state != Qt::ApplicationActive) CardAudio::stop(id_);
    });
    refresh();
    loadDuration();
}

AudioControl::~AudioControl() {
    // A clip never outlives its control.
    CardAudio::stop(id_);
}

void AudioControl::setClip(const SharedBytes& bytes, const QString& mime) {
    // Taken over before the buffer is compared, since the same bytes may come with another type.
    mime_ = mime;
    if (bytes.sameBuffer(bytes_)) return;
    // The old clip has to stop while bytes_ still belongs to it; the id stays the same for the new
    // one.
    CardAudio::stop(id_);
    bytes_ = bytes;
    // Cleared before refresh, so the old duration is not shown beside the new clip while its own
    // is being read.
    durationMs_.reset();
    refresh();
    loadDuration();
}

void AudioControl::pressed() {
    // A press on the active clip stops it; on any other it starts this one under the control's id.
    if (CardAudio::active().value() == id_) CardAudio::stop(id_);
    else CardAudio::play(id_, bytes_, mime_);
}

void AudioControl::refresh() {
    const bool active = CardAudio::active().value() == id_;
    const QColor colour = Theme::scheme().primary;
    button_->setIcon(active ? media_icons::stop(colour) : media_icons::speaker(colour));
    button_->setText((active ? QStringLiteral("Zaustavi") : QStringLiteral("Reproduciraj")) +
                     QStringLiteral(" zvuk — ") + label_);
    duration_->setVisible(durationMs_.has_value());
    if (durationMs_) duration_->setText(QStringLiteral("Trajanje: ") + audioTime(*durationMs_));
    error_->setVisible(CardAudio::error().value() == id_);
}

AsyncTask<void> AudioControl::loadDuration() {
    // Remembers which buffer was asked about, as setClip may replace bytes_ during the wait. If
    // clip A is replaced by B, A's late answer fails the comparison below and is dropped.
    const SharedBytes asked = bytes_;
    const QFuture<AudioInfo> inspection = AudioProcessor::inspect(asked, mime_);
    // Without a duration (a clip lasts 1 ms at least) the clip still plays.
    const AudioInfo info = co_await answerOr(this, inspection, AudioInfo{});
    // A clip replaced meanwhile keeps its own duration.
    if (info.durationMs <= 0 || !asked.sameBuffer(bytes_)) co_return;
    durationMs_ = info.durationMs;
    refresh();
}
