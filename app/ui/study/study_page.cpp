#include "ui/study/study_page.h"

#include "data/ports/card_audio.h"
#include "data/store/library_repository.h"
#include "ui/cards/bounded_image.h"
#include "ui/cards/side_content.h"
#include "ui/shell/page_app_bar.h"
#include "ui/shell/animation/animation_clock.h"
#include "ui/shell/animation/reduced_motion.h"
#include "ui/shell/assets.h"
#include "ui/shell/back_shortcuts.h"
#include "ui/shell/busy_spinner.h"
#include "ui/shell/confirm_dialog.h"
#include "ui/shell/message_bar_host.h"
#include "ui/shell/page_body.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/platform_settings.h"
#include "ui/shell/theme.h"
#include "ui/study/answer_switcher.h"
#include "ui/study/neuron_celebration.h"
#include "ui/study/study_completion.h"
#include "ui/study/study_completion_actions.h"
#include "ui/study/study_controller.h"
#include "ui/study/study_motion.h"
#include "ui/study/verdict_buttons.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr QRgb completionInk = 0xFF343434;

// Takes a widget off the page at once and deletes it once the event loop is back: a block or view
// that is gone is never found or shown again, even before its deletion.
void discard(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = Theme::font(Theme::TextStyle::LabelLarge);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.8);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Theme::scheme().primary);
    label->setPalette(p);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().primary.name()));
    return label;
}

// The list of the question state: at most the page body's width, centred, with its padding inside.
class PageColumnLayout : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    int heightForWidth(int width) const override {
        return QVBoxLayout::heightForWidth(std::min(width, PageBody::maxContentWidth));
    }
    int minimumHeightForWidth(int width) const override {
        return QVBoxLayout::minimumHeightForWidth(std::min(width, PageBody::maxContentWidth));
    }
    void setGeometry(const QRect& r) override {
        const int w = std::min(r.width(), PageBody::maxContentWidth);
        QVBoxLayout::setGeometry(QRect(r.x() + (r.width() - w) / 2, r.y(), w, r.height()));
    }
};

}  // namespace

// The slot of the moving card in the list: the list lays the slot out, and the card is drawn
// shifted from it. Shifting only moves the widget, so a motion tick neither rebuilds nor lays out
// the card; the list's whole area (at least the viewport) clips it, not the slot.
class StudyPage::CardItem : public QWidgetItem {
public:
    using QWidgetItem::QWidgetItem;
    void setGeometry(const QRect& r) override {
        rest_ = r;
        QWidgetItem::setGeometry(r.translated(offset_));
    }
    QRect geometry() const override { return rest_; }
    void setOffset(QPoint offset) {
        if (offset == offset_) return;
        offset_ = offset;
        if (rest_.isValid()) QWidgetItem::setGeometry(rest_.translated(offset_));
    }

private:
    QRect rest_;
    QPoint offset_;
};

StudyPage::StudyPage(LibraryRepository& repository, SkribDocument document, std::optional<StudySession> initialSession,
                     bool restartCompleted, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("study-page"));
    setAutoFillBackground(true);
    StudyPrompts& prompts = *this;
    controller_ = std::make_unique<StudyController>(repository, std::move(document), std::move(initialSession),
                                                    restartCompleted, prompts);
    movement_ = new AnimationClock(StudyMotion::movementMs, this);
    movement_->setObjectName(QStringLiteral("study-movement"));
    movement_->setTickerOwner(this);
    completionFade_ = new AnimationClock(StudyMotion::completionFadeMs, this);
    completionFade_->setObjectName(QStringLiteral("study-completion-fade"));
    completionFade_->setTickerOwner(this);
    connect(movement_, &QVariantAnimation::valueChanged, this, &StudyPage::applyMotion);

    scaffold_ = new QWidget;
    scaffold_->setObjectName(QStringLiteral("study-scaffold"));
    scaffold_->setAutoFillBackground(true);
    scaffold_->setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(scaffold_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildBar(scaffold_);
    column->addWidget(bar_);
    column->addWidget(buildQuestionList(), 1);

    celebration_ = new NeuronCelebration(scaffold_, completionFade_, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(celebration_);

    StudyController* c = controller_.get();
    connect(c, &StudyController::changed, this, &StudyPage::refresh);
    connect(c, &StudyController::cardEntered, this, &StudyPage::enterQuestion);
    connect(c, &StudyController::scrollToTop, this, [this] {
        if (controller_->finished()) return;
        list_->verticalScrollBar()->setValue(0);
        // From the top, as far down as the new card's reveal needs.
        holdReveal_ = true;
        queueRevealFit();
    });
    if (PlatformSettings* settings = PlatformSettings::current())
        connect(settings, &PlatformSettings::changed, this, &StudyPage::followSettings);

    addBackShortcuts(this, BackKeys::BackAndEscape, [this] { requestBack(); });
    refresh();
    // What is shown is saved at once when it differs from what is stored.
    c->open();
}

StudyPage::~StudyPage() {
    // Motions ending while the page goes away must not step the session on: the controller's
    // steps end with it, before the clocks they wait on.
    disconnect(controller_.get(), nullptr, this, nullptr);
    controller_.reset();
}

bool StudyPage::reducedMotion() const { return ReducedMotion::studyMotionReduced(PlatformSettings::current()); }

void StudyPage::buildBar(QWidget* scaffold) {
    const PageAppBar appBar = makePageAppBar(controller_->document().title, scaffold, 8);
    bar_ = appBar.bar;
    bar_->setObjectName(QStringLiteral("study-bar"));
    QHBoxLayout* row = appBar.row;
    back_ = appBar.back;
    title_ = appBar.title;
    clearAll_ = Theme::textButton(QString(), bar_);
    clearAll_->setObjectName(QStringLiteral("study-reset-all"));
    clearAll_->setIcon(Assets::icon(QStringLiteral("restart_alt"), Theme::scheme().onSurface));
    clearAll_->setIconSize(QSize(24, 24));
    clearAll_->setToolTip(QStringLiteral("Obriši sav napredak"));
    clearAll_->setAccessibleName(QStringLiteral("Obriši sav napredak"));
    row->addWidget(clearAll_);
    connect(back_, &QPushButton::clicked, this, &StudyPage::requestBack);
    connect(clearAll_, &QPushButton::clicked, this, &StudyPage::clearAllProgress);
}

QWidget* StudyPage::buildQuestionList() {
    list_ = new QScrollArea;
    list_->setObjectName(QStringLiteral("study-question-list"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("study-question-column"));
    auto* column = new PageColumnLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    progress_ = new QLabel(content);
    progress_->setObjectName(QStringLiteral("study-progress"));
    progress_->setTextFormat(Qt::PlainText);
    progress_->setFont(Theme::font(Theme::TextStyle::TitleMedium));
    column->addWidget(progress_);
    progressBar_ = new QProgressBar(content);
    progressBar_->setObjectName(QStringLiteral("study-progress-bar"));
    progressBar_->setRange(0, 1000);
    progressBar_->setTextVisible(false);
    progressBar_->setFixedHeight(6);
    column->addWidget(progressBar_);
    reset_ = Theme::outlinedButton(QStringLiteral("Poništi napredak"), content);
    reset_->setObjectName(QStringLiteral("study-reset"));
    reset_->setIcon(Assets::icon(QStringLiteral("restart_alt"), Theme::scheme().primary));
    reset_->setIconSize(QSize(20, 20));
    connect(reset_, &QPushButton::clicked, this, &StudyPage::resetProgress);
    column->addWidget(reset_, 0, Qt::AlignLeft);

    motion_ = new QWidget(content);
    motion_->setObjectName(QStringLiteral("study-card-motion"));
    auto* motionLayout = new QVBoxLayout(motion_);
    motionLayout->setContentsMargins(0, 0, 0, 0);
    motionItem_ = new CardItem(motion_);
    column->addItem(motionItem_);

    spinner_ = new BusySpinner(content);
    spinner_->setObjectName(QStringLiteral("study-saving"));
    spinner_->hide();
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    list_->setWidget(content);
    list_->viewport()->installEventFilter(this);
    content->installEventFilter(this);
    // Once the user scrolls, the list is theirs again.
    connect(list_->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        followAnswer_ = false;
        holdReveal_ = false;
    });
    // The list's range changes as the answer unfolds; the answer's new place is known once the
    // list has laid its column out again.
    connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        keepRevealInView();
        if (!followAnswer_ || answerScrollQueued_) return;
        answerScrollQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            answerScrollQueued_ = false;
            keepAnswerInView();
        });
    });
    return list_;
}

// ---- What is shown ----

void StudyPage::refresh() {
    const StudyController& c = *controller_;
    const bool saving = c.saving();
    if (c.finished() != shownFinished_ || (!completionBody_ && c.finished()) || (!block_ && !c.finished())) showState();
    if (!c.finished()) {
        progress_->setText(c.progressText());
        progressBar_->setValue(int(std::lround(c.progressValue() * 1000)));
        const SkribCard* card = c.currentCard();
        const QString key =
            card ? QStringLiteral("study-card-%1-%2").arg(card->id).arg(c.session().attempts()) : QString();
        if (key != shownBlockKey_) rebuildCardBlock();
        else if (c.session().revealed() != shownRevealed_) showAnswer(!reducedMotion() && isVisible());
        if (reveal_) reveal_->setEnabled(!saving);
        if (verdicts_) {
            verdicts_->known()->setEnabled(!saving);
            verdicts_->again()->setEnabled(!saving);
        }
        // Before the revealing button hides: the keyboard moves on to the verdict, not through the page.
        placeFocus();
        if (reveal_) reveal_->setVisible(!c.session().revealed());
        reset_->setEnabled(!saving);
        clearAll_->setEnabled(!saving);
        spinner_->setVisible(saving);
    } else if (actions_) {
        actions_->setActionsEnabled(!saving);
    }
    celebration_->setActive(c.finished() && c.celebrating());
    applyMotion();
}

void StudyPage::showState() {
    const bool finished = controller_->finished();
    shownFinished_ = finished;
    auto* column = static_cast<QVBoxLayout*>(scaffold_->layout());
    completionFade_->stop();
    completionFade_->setCurrentTime(0);
    if (finished) {
        list_->hide();
        clearAll_->hide();
        discard(completionBody_);
        completionBody_ = new QWidget(scaffold_);
        completionBody_->setObjectName(QStringLiteral("study-completion-body"));
        completionBody_->setAttribute(Qt::WA_StyledBackground, true);
        auto* body = new QVBoxLayout(completionBody_);
        body->setContentsMargins(16, 8, 16, 8);
        body->setSpacing(4);
        completion_ = new StudyCompletion(controller_->session(), completionBody_);
        body->addWidget(completion_, 1);
        actions_ = new StudyCompletionActions(completionBody_);
        connect(actions_, &StudyCompletionActions::repeatClicked, this, &StudyPage::resetProgress);
        connect(actions_, &StudyCompletionActions::returnToLibraryClicked, this, &StudyPage::requestBack);
        connect(actions_, &StudyCompletionActions::clearProgressClicked, this, &StudyPage::clearAllProgress);
        body->addWidget(actions_);
        column->addWidget(completionBody_, 1);
        completionBody_->show();
        // A white page with dark ink and no tint while the run is done.
        const QString ink = QColor::fromRgba(completionInk).name();
        scaffold_->setStyleSheet(
            QStringLiteral("#study-scaffold, #study-bar, #study-completion-body { background: white; }"
                           "#study-bar QLabel { color: %1; }")
                .arg(ink));
        back_->setIcon(Assets::icon(QStringLiteral("arrow_back"), QColor::fromRgba(completionInk)));
        shownBlockKey_.clear();
        discard(block_);
        block_ = nullptr;
        reveal_ = nullptr;
        answer_ = nullptr;
    } else {
        discard(completionBody_);
        completionBody_ = nullptr;
        completion_ = nullptr;
        actions_ = nullptr;
        scaffold_->setStyleSheet(QString());
        back_->setIcon(Assets::icon(QStringLiteral("arrow_back"), Theme::scheme().onSurface));
        clearAll_->show();
        list_->show();
    }
}

void StudyPage::rebuildCardBlock() {
    const StudyController& c = *controller_;
    const SkribCard* card = c.currentCard();
    discard(block_);
    block_ = nullptr;
    reveal_ = nullptr;
    answer_ = nullptr;
    followAnswer_ = false;
    holdReveal_ = true;
    if (!card) return;
    const QString attempts = QString::number(c.session().attempts());
    shownBlockKey_ = QStringLiteral("study-card-%1-%2").arg(card->id, attempts);

    block_ = new QWidget(motion_);
    block_->setObjectName(shownBlockKey_);
    auto* column = new QVBoxLayout(block_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(caption(QStringLiteral("PITANJE"), block_));
    auto* frame = new QFrame(block_);
    Theme::makeCard(frame);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(24, 24, 24, 24);
    auto* question = new SideContent(card->question, QStringLiteral("Pitanje"), frame);
    question->setObjectName(card->id + QStringLiteral("-question-") + attempts);
    frameLayout->addWidget(question);
    column->addWidget(frame);
    questionPicture_ = question->picture();
    if (auto* picture = qobject_cast<BoundedImage*>(questionPicture_.data()))
        connect(picture, &BoundedImage::ready, this, &StudyPage::queueRevealFit);
    reveal_ = Theme::filledButton(QStringLiteral("Prikaži odgovor"), block_);
    reveal_->setObjectName(QStringLiteral("study-reveal"));
    connect(reveal_, &QPushButton::clicked, this, [this] { focusTarget_ = FocusTarget::verdict; });
    connect(reveal_, &QPushButton::clicked, controller_.get(), &StudyController::reveal);
    column->addWidget(reveal_);
    answer_ = new AnswerSwitcher(block_);
    answer_->setObjectName(QStringLiteral("study-answer-switcher"));
    column->addWidget(answer_);
    auto* note = new QLabel(QStringLiteral("Napredak se sprema nakon svakog koraka."), block_);
    note->setTextFormat(Qt::PlainText);
    note->setAlignment(Qt::AlignHCenter);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));
    column->addWidget(note);
    motion_->layout()->addWidget(block_);
    block_->show();
    showAnswer(false);
    queueRevealFit();
}

void StudyPage::queueRevealFit() {
    if (revealFitQueued_) return;
    revealFitQueued_ = true;
    // Once the list has laid out what changed.
    QTimer::singleShot(0, this, [this] {
        revealFitQueued_ = false;
        fitReveal();
    });
}

void StudyPage::fitReveal() {
    // A picture as tall as a side's may be pushes "Prikaži odgovor" below the window; it gives up
    // height, down to a thumbnail's, until the button stands whole on screen with a little room
    // below it. Once the answer is shown the picture keeps its height, so the question does not jump.
    // Where that is not room enough (a clip and a few lines over the thumbnail in a low window, or
    // large text), the list scrolls what stands above the card out of view, never the card itself.
    constexpr int floor = 48;
    revealScroll_ = 0;
    if (!reveal_ || reveal_->isHidden() || !list_->isVisible()) return;
    // Where the button's bottom lies with the card at rest, from what the layouts ask for (their
    // geometry may still wait for the last change): the items above the card, then the card's own
    // down to the button.
    auto* column = static_cast<QBoxLayout*>(list_->widget()->layout());
    const QMargins margins = column->contentsMargins();
    const int width =
        std::min(list_->viewport()->width(), int(PageBody::maxContentWidth)) - margins.left() - margins.right();
    const auto heightOf = [width](QLayoutItem* item) {
        return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    };
    int bottom = margins.top();
    for (int i = 0; i < column->count() && column->itemAt(i) != motionItem_; ++i)
        if (!column->itemAt(i)->isEmpty()) bottom += heightOf(column->itemAt(i)) + column->spacing();
    const int cardTop = bottom;
    auto* card = static_cast<QBoxLayout*>(block_->layout());
    for (int i = 0; i < card->count(); ++i) {
        QLayoutItem* item = card->itemAt(i);
        if (item->isEmpty()) continue;
        bottom += heightOf(item);
        if (item->widget() == reveal_) break;
        bottom += card->spacing();
    }
    int overflow = bottom + 16 - list_->viewport()->height();
    auto* picture = qobject_cast<BoundedImage*>(questionPicture_.data());
    if (picture && !picture->failed()) {
        const int height = std::clamp(picture->height() - overflow, floor, SideContent::pictureHeight);
        overflow -= picture->height() - height;
        if (height != picture->height()) picture->setFixedHeight(height);
    }
    revealScroll_ = std::clamp(overflow, 0, cardTop);
    keepRevealInView();
}

void StudyPage::keepRevealInView() {
    if (!holdReveal_ || !reveal_ || reveal_->isHidden() || !list_->isVisible()) return;
    // The range may still wait for the list's new layout; the list comes back here when it changes.
    QScrollBar* bar = list_->verticalScrollBar();
    const int wanted = std::min(revealScroll_, bar->maximum());
    if (bar->value() != wanted) bar->setValue(wanted);
}

bool StudyPage::eventFilter(QObject* watched, QEvent* event) {
    // The room changes with the list's height and with what stands above the button (a question's
    // text is measured once laid out at its width).
    if (watched == list_->viewport() && event->type() == QEvent::Resize) {
        holdReveal_ = true;
        queueRevealFit();
    } else if (watched == list_->widget() && event->type() == QEvent::LayoutRequest) {
        queueRevealFit();
    }
    return QWidget::eventFilter(watched, event);
}

void StudyPage::showAnswer(bool animate) {
    const StudyController& c = *controller_;
    const SkribCard* card = c.currentCard();
    if (!answer_ || !card) return;
    shownRevealed_ = c.session().revealed();
    QWidget* content = new QWidget;
    if (!shownRevealed_) {
        content->setObjectName(QStringLiteral("answer-hidden"));
        content->setFixedHeight(0);
        answer_->setContent(content, animate);
        return;
    }
    const QString attempts = QString::number(c.session().attempts());
    content->setObjectName(QStringLiteral("answer-%1-%2").arg(card->id, attempts));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(12);
    column->addWidget(caption(QStringLiteral("ODGOVOR"), content));
    auto* side = new SideContent(card->answer, QStringLiteral("Odgovor"));
    side->setObjectName(card->id + QStringLiteral("-answer-") + attempts);
    column->addWidget(new AnswerPanel(side, 24, content));
    verdicts_ = new VerdictButtons(content);
    verdicts_->known()->setEnabled(!c.saving());
    verdicts_->again()->setEnabled(!c.saving());
    connect(verdicts_, &VerdictButtons::answered, this, [this] { focusTarget_ = FocusTarget::reveal; });
    connect(verdicts_, &VerdictButtons::answered, controller_.get(), &StudyController::answer);
    column->addWidget(verdicts_);
    answer_->setContent(content, animate);
    // A revealed answer may reach below the window (pictures on both sides): it scrolls into view.
    followAnswer_ = true;
    QTimer::singleShot(0, this, &StudyPage::keepAnswerInView);
}

void StudyPage::placeFocus() {
    QPushButton* target = nullptr;
    if (focusTarget_ == FocusTarget::verdict && verdicts_ && shownRevealed_) target = verdicts_->known();
    if (focusTarget_ == FocusTarget::reveal && reveal_ && !shownRevealed_) target = reveal_;
    // A page still being built, or hidden, waits to be shown with its target.
    if (!target || !target->isEnabled() || !isVisible()) return;
    focusTarget_ = FocusTarget::none;
    // Only while the keyboard is on this page; another window keeps its focus.
    const QWidget* focused = QApplication::focusWidget();
    if (focused && focused != this && !isAncestorOf(focused)) return;
    target->setFocus(Qt::OtherFocusReason);
}

void StudyPage::keepAnswerInView() {
    if (!followAnswer_ || !verdicts_ || !list_->isVisible()) return;
    // The verdicts' bottom where the unfolding answer puts them, with a little of the list's padding
    // below. The list only moves down: as the answer grows, the scroll range lets it go further.
    const int bottom = verdicts_->mapTo(list_->widget(), QPoint(0, verdicts_->height())).y() + 16;
    QScrollBar* bar = list_->verticalScrollBar();
    const int wanted = std::min(bar->maximum(), bottom - list_->viewport()->height());
    if (wanted > bar->value()) bar->setValue(wanted);
}

// ---- Motion ----

void StudyPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The picture is fitted on screen only: a page built hidden has no geometry to fit it by.
    queueRevealFit();
    // Once the page stack has handed the keyboard to the page (to its first control).
    QTimer::singleShot(0, this, &StudyPage::placeFocus);
    if (motionStarted_) return;
    motionStarted_ = true;
    // The first card rises into place, unless motion is reduced or the run is done.
    if (!controller_->finished() && !reducedMotion()) movement_->startFromZero();
    else setMovementAtEnd();
    applyMotion();
}

void StudyPage::applyMotion() {
    if (!motionItem_) return;
    const QWidget* win = window();
    const QPointF offset =
        StudyMotion::cardOffset(movement_->progress(), controller_->exitDirection(), win ? win->size() : size());
    motionItem_->setOffset(QPoint(int(std::lround(offset.x())), int(std::lround(offset.y()))));
}

QFuture<void> StudyPage::runMotion(Motion motion) {
    AnimationClock* clock = motion == Motion::completion ? completionFade_ : movement_;
    clock->startFromZero();
    return clock->whenEnded();
}

QFuture<void> StudyPage::stopAudio() {
    const std::optional<QString> playing = CardAudio::active().value();
    return playing ? CardAudio::stop(*playing) : QtFuture::makeReadyFuture();
}

QFuture<bool> StudyPage::confirm(const QString& title, const QString& message, const QString& action) {
    return ::confirm(this, title, message, action);
}

void StudyPage::showError(const std::exception_ptr& error) { ::showError(this, error); }

void StudyPage::showMessage(const QString& message) { ::showMessage(this, message); }

void StudyPage::enterQuestion() {
    if (!controller_->finished() && !reducedMotion() && motionStarted_) movement_->startFromZero();
    else setMovementAtEnd();
    applyMotion();
}

void StudyPage::setMovementAtEnd() {
    // Stopping ends a wait on the motion: the step it holds goes on at once.
    movement_->stop();
    movement_->setCurrentTime(movement_->duration());
}

void StudyPage::followSettings() {
    if (!reducedMotion()) return;
    setMovementAtEnd();
    completionFade_->stop();
    completionFade_->setCurrentTime(0);
    if (answer_) answer_->finish();
    applyMotion();
}

// ---- Actions ----

void StudyPage::resetProgress() { controller_->resetProgress(); }

void StudyPage::clearAllProgress() { controller_->clearAllProgress(); }

void StudyPage::requestBack() {
    if (controller_->saving()) return;
    if (PageStack* stack = PageStack::of(this)) stack->close(this);
}

void StudyPage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton) {
        requestBack();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
