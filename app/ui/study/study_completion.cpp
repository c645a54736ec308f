/*
 * Builds and lays out the view shown after a finished run. The constructor copies the session and
 * creates the widgets that depend on its history, while sizes, fonts and the chart are left to one
 * layout pass that reads the current height, width and text scale. That pass runs again on show,
 * on resize and when the platform settings change. A second routine starts or pauses the shared
 * motion clock from the reduced-motion setting and the ticker switch. The event filter serves two
 * viewports: it lays out again when the outer one resizes and turns mouse drags on the history
 * strip into scrolling.
 */
#include "ui/study/study_completion.h"

#include "ui/shell/animation/animation_clock.h"
#include "ui/shell/animation/reduced_motion.h"
#include "ui/shell/animation/ticker_switch.h"
#include "ui/shell/platform_settings.h"
#include "ui/shell/text_block.h"
#include "ui/shell/theme.h"
#include "ui/study/brain_picture.h"
#include "ui/study/knowledge_chart.h"
#include "ui/study/repeat_badge.h"

#include <QMouseEvent>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr QRgb blue = 0xFF087CB8;
constexpr QRgb grey = 0xFF777777;
// One badge plus a gap of 8, so 58 from one badge's left edge to the next.
constexpr int badgePitch = RepeatBadge::edge + 8;
constexpr int motionMs = 60000;

// Built on first use and shared afterwards. The constructor draws its index with a literal 6, so
// the two must change together.
const std::array<QString, 6>& encouragements() {
    static const std::array<QString, 6> texts = {
        QStringLiteral("Svakim ponavljanjem znanje postaje sigurnije."),
        QStringLiteral("Mali koraci danas otvaraju velike mogućnosti sutra."),
        QStringLiteral("Danas znaš više nego prije početka. Nastavi svojim tempom."),
        QStringLiteral("Trud koji ulažeš danas postaje znanje na koje se možeš osloniti."),
        QStringLiteral("Daj si trenutak za ponos. Upravo si napravio korak naprijed."),
        QStringLiteral("Znanje raste svaki put kada mu se vratiš."),
    };
    return texts;
}

// Falls back to 1.0 when there are no current platform settings.
double textScale() {
    const PlatformSettings* settings = PlatformSettings::current();
    return settings ? settings->textScaleFactor() : 1.0;
}

// Sets everything but the size: styleText must give the block its font before its height is
// measured.
TextBlock* centredText(const QString& text, const QString& name, QWidget* parent) {
    auto* block = new TextBlock(text, parent);
    if (!name.isEmpty()) block->setObjectName(name);
    block->setAlignment(Qt::AlignHCenter);
    block->setColor(QColor::fromRgba(grey));
    return block;
}

// Reads the text scale on each call, so a changed setting reaches these texts with the next
// layout.
void styleText(TextBlock* block, double size, int weight, double lineHeight) {
    block->setTextFont(Theme::font(size, weight, textScale()));
    block->setLineHeight(lineHeight);
}

}  // namespace

// The limits belong to the larger class: 339 is tiny, 340 is compact and 520 is regular.
StudyCompletion::HeightClass StudyCompletion::heightClass(double height) {
    if (height < 340) return HeightClass::tiny;
    if (height < 520) return HeightClass::compact;
    return HeightClass::regular;
}

// The values fill Metrics by position, so their order must match the order of its fields. For
// tiny, fixedGaps() gives 2 + 2 + 2 + 2 + 4 + 2 = 14; gapAboveChart is not part of that sum and is
// added separately in the layout.
StudyCompletion::Metrics StudyCompletion::metrics(HeightClass c) {
    switch (c) {
    case HeightClass::tiny: return {22, 12, 10, 10, 1.3, 84, 2, 2, 2, 4, 4, 2};
    case HeightClass::compact: return {36, 16, 12, 12, 1.3, 100, 4, 4, 4, 8, 8, 4};
    case HeightClass::regular: break;
    }
    return {56, 20, 14, 16, 1.35, 148, 8, 14, 8, 18, 8, 8};
}

StudyCompletion::StudyCompletion(const StudySession& session, QWidget* parent)
    : QWidget(parent), session_(session), runs_(int(session.history().size())) {
    setObjectName(QStringLiteral("study-completion"));
    // A generator of its own, drawn once: the encouragement stays for the life of the view.
    QRandomGenerator random(QRandomGenerator::global()->generate());
    encouragement_ = encouragements()[random.bounded(6u)];
    motion_ = new AnimationClock(motionMs, this);
    motion_->setRepeating(true);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("study-result-content"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);
    // The view stands on the page's own background (white once the run is done).
    scroll_->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; }"
                       "QScrollArea > QWidget > QWidget { background: transparent; }"));
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("study-result-column"));
    content_->setAutoFillBackground(false);

    brain_ = new BrainPicture(motion_, true, content_);
    brain_->setObjectName(QStringLiteral("study-vector-celebration"));
    brain_->setAccessibleName(QStringLiteral("Učenje je dovršeno. Sve kartice su označene kao naučene."));

    const bool any = runs_ >= 1;
    count_ = centredText(any ? QString::number(runs_) + QLatin1Char('.') : QStringLiteral("✓"),
                         QStringLiteral("study-repetition-count"), content_);
    count_->setColor(QColor::fromRgba(blue));
    caption_ = centredText(any ? QStringLiteral("ponavljanje ove kartice") : QStringLiteral("Učenje je dovršeno"),
                           QStringLiteral("study-repetition-caption"), content_);
    // Without finished runs `strip_` and `history_` stay null, which is why the event filter and
    // the layout test them.
    if (any) {
        strip_ = new QWidget(content_);
        strip_->setObjectName(QStringLiteral("study-history-strip"));
        history_ = new QScrollArea(strip_);
        history_->setObjectName(QStringLiteral("study-history-%1-%2").arg(session.documentId()).arg(runs_));
        history_->setFrameShape(QFrame::NoFrame);
        history_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        history_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        history_->viewport()->setAutoFillBackground(false);
        // Lets eventFilter() see the presses and moves that the badges leave unhandled and that
        // travel up to this viewport.
        history_->viewport()->installEventFilter(this);
        auto* row = new QWidget;
        row->setAutoFillBackground(false);
        const double scale = textScale();
        const QList<StudyRun>& runs = session.history();
        int height = 0;
        for (int i = 0; i < runs_; ++i) {
            // Newest first: item i shows run n - 1 - i with ordinal n - i.
            auto* badge = new RepeatBadge(runs[runs_ - 1 - i], runs_ - i, scale, row);
            badge->move(i * badgePitch, 0);
            height = std::max(height, badge->height());
        }
        // The row has no layout and the scroll area does not resize it, so its size is set by
        // hand. The gap after the last badge is dropped: 3 runs give 3 * 58 - 8 = 166.
        row->resize(runs_ * badgePitch - 8, height);
        history_->setWidget(row);
    }
    // A single run without a recorded count is enough to bring up the note that explains the
    // question mark.
    for (const StudyRun& run : session.history())
        if (!run.unknownQuestions()) hasUnrecorded_ = true;
    // With runs present the text starts empty, because its wording depends on whether the strip
    // overflows, which layoutContent() finds out.
    stripText_ = centredText(any ? QString()
                                 : QStringLiteral("Za ovo učenje ponavljanja nisu bila bilježena. Nova se "
                                                  "bilježe od sljedećeg učenja."),
                             QStringLiteral("study-strip-text"), content_);
    if (hasUnrecorded_)
        note_ = centredText(QStringLiteral("Znak ? znači da broj nepoznatih pitanja u tom starijem učenju nije u "
                                           "cijelosti zabilježen."),
                            QStringLiteral("study-unrecorded-note"), content_);
    encouragementText_ = centredText(encouragement_, QStringLiteral("study-encouragement"), content_);
    // The scroll area takes ownership of `content_`, which had no parent until here.
    scroll_->setWidget(content_);
    // The viewport can change width without this widget being resized, for example when the
    // vertical scroll bar appears, and the column must then be laid out again.
    scroll_->viewport()->installEventFilter(this);

    // A settings change can affect both reduced motion and the text scale, so both routines run.
    if (PlatformSettings* settings = PlatformSettings::current())
        connect(settings, &PlatformSettings::changed, this, [this] {
            syncMotion();
            layoutContent();
        });
    connect(TickerSwitch::notifier(), &TickerSwitch::changed, this, &StudyCompletion::syncMotion);
    syncMotion();
}

// The clock is a child and is deleted by the base destructor, after this class's own members are
// gone. Cutting its signals first keeps receivers from being called during that teardown.
StudyCompletion::~StudyCompletion() { disconnect(motion_, nullptr, nullptr, nullptr); }

void StudyCompletion::resizeEvent(QResizeEvent*) {
    // The scroll area is sized first because layoutContent() reads its viewport's width.
    scroll_->setGeometry(rect());
    layoutContent();
}

void StudyCompletion::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncMotion();
    layoutContent();
}

bool StudyCompletion::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        layoutContent();
        // Returning false lets the scroll area handle the resize as well.
        return false;
    }
    // The history strip follows a mouse drag as it would a finger.
    const QEvent::Type type = event->type();
    const bool mouseEvent =
        type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    if (history_ && watched == history_->viewport() && mouseEvent) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        QScrollBar* bar = history_->horizontalScrollBar();
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Other buttons are not consumed and start no drag.
            if (mouse->button() != Qt::LeftButton) break;
            dragging_ = true;
            dragX_ = int(mouse->position().x());
            dragValue_ = bar->value();
            return true;
        case QEvent::MouseMove:
            if (!dragging_) break;
            // Measured from the press rather than from the last move, so rounding does not add up.
            // A press at x 200 with the bar at 100, moved to x 150, gives 100 - (150 - 200) = 150;
            // the bar limits the value to its own range.
            bar->setValue(dragValue_ - (int(mouse->position().x()) - dragX_));
            return true;
        case QEvent::MouseButtonRelease:
            if (!dragging_) break;
            dragging_ = false;
            return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// `animate_` holds the reduced-motion choice alone, and the brain is told just that. The clock
// also needs the ticker switch to be on, so it can be paused while animate() still returns true.
void StudyCompletion::syncMotion() {
    animate_ = !ReducedMotion::studyMotionReduced(PlatformSettings::current());
    brain_->setAnimate(animate_);
    if (animate_ && TickerSwitch::isEnabled(this)) {
        // Resumes where it stood.
        if (motion_->state() == QAbstractAnimation::Paused) motion_->resume();
        else if (motion_->state() == QAbstractAnimation::Stopped) motion_->start();
    } else if (motion_->state() == QAbstractAnimation::Running) {
        // Pausing rather than stopping keeps the clock's position. A clock that was never started
        // stays stopped, since it has nothing to pause.
        motion_->pause();
    }
}

// Runs in a fixed order: fonts, strip width, chart, measured text heights, then the brain's share,
// and finally the positions from top to bottom. Each step uses results of the earlier ones.
void StudyCompletion::layoutContent() {
    QWidget* viewport = scroll_->viewport();
    const int h = height();
    const int vw = viewport->width();
    // Before the widget has a usable size there is nothing to divide, and the chart is not built
    // yet.
    if (vw <= 0 || h <= 0) return;
    // The column is capped and centred: a viewport 700 wide gives a column of 580 starting at 60.
    const int cw = std::min(maxWidth, vw);
    const int x0 = (vw - cw) / 2;
    class_ = heightClass(h);
    const Metrics m = metrics(class_);
    const double scale = textScale();

    styleText(count_, m.countSize, 600, 1.05);
    styleText(caption_, m.captionSize, 400, 1.15);
    styleText(stripText_, m.stripTextSize, 400, 1.25);
    if (note_) styleText(note_, 12, 400, 1.25);
    styleText(encouragementText_, m.encouragementSize, 400, m.encouragementLine);

    // Must match the height RepeatBadge gives itself: 11 * scale for the ordinal, then 2 + 50 + 4.
    const double stripHeight = 11 * scale + 56;
    // At most six badges show at once: 7 runs give 6 * 58 - 4 = 344, while their full width of 402
    // marks the strip as overflowing. A narrower column cuts the strip further.
    stripWidth_ = runs_ >= 1 ? std::min(double(cw), double(std::min(runs_, 6) * badgePitch - 4)) : 0;
    if (runs_ >= 1) {
        const bool overflow = runs_ * badgePitch - 4 > stripWidth_;
        stripText_->setText(overflow ? QStringLiteral("Nepoznata pitanja · povuci za povijest")
                                     : QStringLiteral("Pitanja koja nisi znao po ponavljanju"));
    }

    // Grows with enlarged text but never shrinks below the base: a scale of 1.5 adds 5 * 6 = 30, a
    // scale of 0.8 adds nothing.
    const double chartHeight = m.chartBase + 5 * std::max(0.0, 12 * scale - 12);
    const bool compact = class_ != HeightClass::regular;
    // The chart receives its height and compact flag at construction, so a change in either
    // replaces it; otherwise it is kept across layouts.
    if (!chart_ || chartHeight != chartHeight_ || compact != chartCompact_) {
        delete chart_;
        chart_ = new KnowledgeChart(session_, chartHeight, compact, content_);
        chart_->setObjectName(QStringLiteral("study-knowledge-chart"));
        // A child created after its parent is already visible stays hidden until shown.
        chart_->show();
        chartHeight_ = chartHeight;
        chartCompact_ = compact;
    }

    const int countH = count_->heightForWidth(cw);
    const int captionH = caption_->heightForWidth(cw);
    const int stripTextH = stripText_->heightForWidth(cw);
    const int noteH = note_ ? note_->heightForWidth(cw) : 0;
    const int encouragementH = encouragementText_->heightForWidth(cw);
    const double texts = countH + captionH + stripTextH + encouragementH + (note_ ? noteH + 8 : 0);
    const double strip = runs_ >= 1 ? stripHeight : 0;
    // The brain gets what the rest leaves, but at most two thirds of the height it would have at
    // full column width: about 316 for a column of 580. With 700 high and 431 taken by the rest,
    // 265 remain. The spare 4 covers the rounding up of strip and chart below.
    brainHeight_ = std::min(cw / brainAspect * 2 / 3,
                            std::max(0.0, h - (texts + strip + chartHeight + m.gapAboveChart + m.fixedGaps()) - 4));

    double y = 0;
    const int brainH = int(std::floor(brainHeight_));
    const int brainW = int(std::floor(std::min(double(cw), brainHeight_ * brainAspect)));
    // Both sides are rounded down, so the picture never exceeds its share; at height 0 it is
    // hidden instead of drawn empty.
    brain_->setGeometry(x0 + (cw - brainW) / 2, 0, brainW, brainH);
    brain_->setVisible(brainH > 0);
    y += brainH + m.gapBrain;
    count_->setGeometry(x0, int(y), cw, countH);
    y += countH + 2;
    caption_->setGeometry(x0, int(y), cw, captionH);
    y += captionH + m.gapCaption;
    if (strip_) {
        const int sw = int(stripWidth_);
        const int sh = int(std::ceil(stripHeight));
        strip_->setGeometry((vw - sw) / 2, int(y), sw, sh);
        history_->setGeometry(0, 0, sw, sh);
        y += sh + m.gapStrip;
    }
    stripText_->setGeometry(x0, int(y), cw, stripTextH);
    y += stripTextH;
    if (note_) {
        y += 8;
        note_->setGeometry(x0, int(y), cw, noteH);
        y += noteH;
    }
    y += m.gapStripText;
    encouragementText_->setGeometry(x0, int(y), cw, encouragementH);
    y += encouragementH + m.gapAboveChart;
    chart_->setGeometry(x0, int(y), cw, int(std::ceil(chartHeight)));
    y += std::ceil(chartHeight) + m.gapChart;
    // The content is as wide as the viewport and at least as high. It scrolls only if `y` has
    // passed the viewport's bottom.
    content_->resize(vw, std::max(int(std::ceil(y)), viewport->height()));
}
