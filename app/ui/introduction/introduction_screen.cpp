/*
 * Builds the introduction's pages, footer and top bar, and runs the way from the first page to
 * completion. The buttons ask the pager to move, and the pager's pageChanged comes back through
 * pageShown(), which updates the page number, the footer and the brain's motion. Completion locks
 * the footer while the caller's future is pending and unlocks it on success or failure. Picture
 * heights are worked out from the pager's size and the measured texts whenever either the screen
 * or the pager is resized. The motion runs only while the first page is showing and animation is
 * allowed.
 */
#include "ui/introduction/introduction_screen.h"

#include "data/async/async_task.h"
#include "ui/shell/assets.h"
#include "ui/shell/axol_mascot.h"
#include "ui/shell/back_shortcuts.h"
#include "ui/study/brain_picture.h"
#include "ui/introduction/introduction_pager.h"
#include "ui/shell/message_bar_host.h"
#include "ui/shell/modal_overlay.h"
#include "ui/shell/page_body.h"
#include "ui/shell/platform_settings.h"
#include "ui/introduction/research_sheet.h"
#include "ui/shell/text_block.h"
#include "ui/shell/theme.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Width divided by height: a brain 400 px wide becomes about 328 px high in updatePictureBoxes().
constexpr double brainAspect = 1.220853977263617;

// Indexed by page number. The first entry is a placeholder, because page 0 shows the brain
// instead, so the list needs one entry for each page.
const QStringList pictureAssets = {
    QString(), QStringLiteral("assets/images/Axol 4.png"), QStringLiteral("assets/images/Axol 9.png"),
    QStringLiteral("assets/images/Axol 1.png"), QStringLiteral("assets/images/Axol 7.png")};

QColor rgb(QRgb value) { return QColor::fromRgba(value); }

// The colour's own alpha is dropped; opacity alone decides it.
QString cssColour(QColor c, double opacity = 1.0) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(opacity);
}

// The row of page dots: the current page as a wide dark pill, the others as small white dots.
class PageDots : public QWidget {
public:
    explicit PageDots(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("introduction-dots"));
        setFixedSize(sizeHint());
    }
    void setCurrent(int page) {
        current_ = page;
        update();
    }
    // Each mark takes its width plus a 3 px gap on both sides. Five pages give 4 * 14 + 28 = 84
    // px, the same total for every current page, so the row keeps its width as the pill moves.
    QSize sizeHint() const override { return QSize((IntroductionScreen::pageCount - 1) * (8 + 6) + 22 + 6, 8); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        double x = 0;
        // x is carried along rather than computed from i, because the marks after the pill start
        // 14 px further right than they would after a small dot.
        for (int i = 0; i < IntroductionScreen::pageCount; ++i) {
            const bool current = i == current_;
            const double w = current ? 22 : 8;
            QColor c = current ? rgb(IntroductionScreen::darkBlue) : QColor(Qt::white);
            if (!current) c.setAlphaF(0.65f);
            p.setBrush(c);
            p.drawRoundedRect(QRectF(x + 3, 0, w, 8), 4, 4);
            x += w + 6;
        }
    }

private:
    int current_ = 0;
};

// The tip's box: white at 45 % with rounded corners.
class TipBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 115));
        p.drawRoundedRect(QRectF(rect()), 16, 16);
    }
};

}  // namespace

// Built on the first call and kept, so the returned reference stays valid. buildPage() reads it by
// index, so it must hold at least pageCount entries.
const QList<IntroductionPage>& introductionPages() {
    static const QList<IntroductionPage> pages = {
        {QStringLiteral("Poveži sorvilke"),
         QStringLiteral("Uči jednostavno, svojim tempom. Uvezi ili izradi skup iz svojega gradiva: jedno pitanje, "
                        "jedan jasan odgovor — i možeš početi."),
         QStringLiteral("U Biblioteci organiziraj skupove u područja, teme i podteme. AI izrada može ti pomoći "
                        "pripremiti pitanja.")},
        {QStringLiteral("Prvo se pokušaj prisjetiti"),
         QStringLiteral("Odaberi skup i pročitaj pitanje. Pokušaj odgovoriti naglas ili u sebi, pa tek onda otkrij "
                        "odgovor i usporedi ga sa svojim."),
         QStringLiteral("Pokušaj prisjećanja vježba pamćenje. Nije dovoljno da ti odgovor samo izgleda poznato.")},
        {QStringLiteral("Ponavljaj ono što još ne znaš"),
         QStringLiteral("Znam uklanja pitanje iz trenutačnog niza. Ponovi ga vraća na kraj. Učenje završava kada sva "
                        "pitanja označiš kao poznata."),
         QStringLiteral("Budi iskren prema sebi. Tako vrijeme posvećuješ pitanjima koja još trebaš utvrditi.")},
        {QStringLiteral("Vidi kako pamtiš"),
         QStringLiteral("Svaki krug označava jedno dovršeno ponavljanje skupa. Broj u krugu govori koliko pitanja nisi "
                        "znao. Graf prati kako se taj broj mijenja."),
         QStringLiteral("Niža krivulja znači manje nepoznatih pitanja. Napredak uspoređuj sa svojim ranijim "
                        "rezultatima.")},
        {QStringLiteral("Vrati se znanju i sutra"),
         QStringLiteral("Samoprovjera i ponavljanje kroz vrijeme imaju istraživačku potporu. Prisjećanjem učvršćuješ "
                        "znanje; za trajnije pamćenje ponovno uči nakon stanke, primjerice drugi dan."),
         QStringLiteral("Aplikacija ponavlja nepoznata pitanja tijekom učenja. Sljedeće učenje pokrećeš sam, kad ti "
                        "odgovara.")},
    };
    return pages;
}

IntroductionScreen::IntroductionScreen(Completion onComplete, bool allowBack, QWidget* parent,
                                       PlatformSettings* settings)
    : QWidget(parent), onComplete_(std::move(onComplete)), allowBack_(allowBack),
      settings_(settings ? settings : PlatformSettings::current()) {
    setObjectName(QStringLiteral("introduction"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, rgb(background));
    setPalette(pal);

    // One endless turn from 0 to 1, handed to the brain picture by buildPage(0), so it must exist
    // before the pages are built. It is not started here; syncBrainMotion() does that once the
    // screen is visible.
    brainMotion_ = new QVariantAnimation(this);
    brainMotion_->setObjectName(QStringLiteral("introduction-brain-motion"));
    brainMotion_->setStartValue(0.0);
    brainMotion_->setEndValue(1.0);
    brainMotion_->setDuration(brainMotionMs);
    brainMotion_->setLoopCount(-1);

    const double k = textScale();
    const QColor dark = rgb(darkBlue);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    topBar_ = new QWidget(this);
    topBar_->setObjectName(QStringLiteral("introduction-top-bar"));
    auto* bar = new QHBoxLayout(topBar_);
    bar->setContentsMargins(16, 0, 8, 0);
    bar->addStretch(1);
    skip_ = Theme::textButton(QStringLiteral("Preskoči uvod"), topBar_);
    skip_->setObjectName(QStringLiteral("introduction-skip"));
    skip_->setStyleSheet(QStringLiteral("QPushButton { color: %1; } QPushButton:disabled { color: %2; }")
                             .arg(cssColour(dark), cssColour(dark, 0.38)));
    bar->addWidget(skip_, 0, Qt::AlignVCenter);
    root->addWidget(topBar_);

    auto* column = new QWidget();
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    pager_ = new IntroductionPager(column);
    pager_->setObjectName(QStringLiteral("introduction-pager"));
    // Built in page order, because buildPage() appends to pictures_ and texts_, and
    // updatePictureBoxes() matches both lists by page index.
    for (int i = 0; i < pageCount; ++i) pager_->addPage(buildPage(i));
    // The layout can resize the pager without resizing the screen, for instance when the top bar's
    // height changes, and the pictures depend on the pager's size.
    pager_->installEventFilter(this);
    columnLayout->addWidget(pager_, 1);

    auto* footer = new QWidget(column);
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(20, 12, 20, 16);
    footerLayout->setSpacing(0);
    auto* indicator = new QHBoxLayout();
    indicator->setSpacing(12);
    indicator->addStretch(1);
    dots_ = new PageDots(footer);
    indicator->addWidget(dots_, 0, Qt::AlignVCenter);
    pageNumber_ = new QLabel(footer);
    pageNumber_->setObjectName(QStringLiteral("introduction-page-number"));
    pageNumber_->setTextFormat(Qt::PlainText);
    pageNumber_->setFont(Theme::font(13, 400, k));
    pageNumber_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColour(dark)));
    indicator->addWidget(pageNumber_, 0, Qt::AlignVCenter);
    indicator->addStretch(1);
    footerLayout->addLayout(indicator);
    footerLayout->addSpacing(16);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    back_ = Theme::outlinedButton(QStringLiteral("Natrag"), footer);
    // Opaque, so the border does not darken where its sides meet.
    QColor disabledBorder = rgb(background);
    // A quarter of the dark blue mixed into the background: red is 23 * 0.25 + 113 * 0.75 = 90.5,
    // cut to 90, and the whole colour comes to (90, 169, 214).
    const double a = 0.25;
    disabledBorder.setRgb(int(dark.red() * a + disabledBorder.red() * (1 - a)),
                          int(dark.green() * a + disabledBorder.green() * (1 - a)),
                          int(dark.blue() * a + disabledBorder.blue() * (1 - a)));
    back_->setObjectName(QStringLiteral("introduction-back"));
    back_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; }"
                                        " QPushButton[focusVisible=\"true\"]:focus { border: 2px solid %1; }"
                                        " QPushButton:disabled { color: %2; border-color: %3; }")
                             .arg(cssColour(dark), cssColour(dark, 0.38), disabledBorder.name()));
    next_ = Theme::filledButton(QStringLiteral("Sljedeće"), footer);
    next_->setObjectName(QStringLiteral("introduction-next"));
    // Ignoring the width hints and sharing equal stretch keeps both buttons equally wide, also
    // when the forward button's text changes on the last page.
    back_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    next_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    buttons->addWidget(back_, 1);
    buttons->addWidget(next_, 1);
    footerLayout->addLayout(buttons);
    columnLayout->addWidget(footer);

    root->addWidget(new MaxWidthBox(column, 720, this), 1);

    connect(skip_, &QPushButton::clicked, this, &IntroductionScreen::complete);
    connect(back_, &QPushButton::clicked, this, [this] { move(page_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] {
        if (page_ >= pageCount - 1) complete();
        else move(page_ + 1);
    });
    // Dragging reaches the footer by this connection too, not just the buttons.
    connect(pager_, &IntroductionPager::pageChanged, this, &IntroductionScreen::pageShown);
    if (settings_) {
        connect(settings_, &PlatformSettings::changed, this, [this] {
            topBar_->setFixedHeight(topBarHeight());
            syncBrainMotion();
        });
    }

    // Shown again from the home screen, Escape leaves it too, as it leaves every other page opened over home.
    addBackShortcuts(this, allowBack_ ? BackKeys::BackAndEscape : BackKeys::BackOnly, [this] {
        if (requestBack()) emit closeRequested();
    });

    topBar_->setFixedHeight(topBarHeight());
    // The same rule as in syncBrainMotion(), applied without starting the motion. With no settings
    // at all, animation is on.
    animate_ = settings_ ? !settings_->disableAnimations() && !settings_->accessibleNavigation() : true;
    brain_->setAnimate(animate_);
    // Must come after the dots, the label and all three buttons are made, since it writes to each
    // of them.
    updateFooter();
    // Focus given to the screen itself lands on the forward button.
    setFocusProxy(next_);
}

// The animation is a child, deleted only in the base destructor. Stopping it here ends its run
// while this class's members still exist.
IntroductionScreen::~IntroductionScreen() { brainMotion_->stop(); }

double IntroductionScreen::textScale() const { return settings_ ? settings_->textScaleFactor() : 1.0; }

// Two lines of 14 px text plus 24 px of padding, but at least 56: scale 1.0 gives 52 and so 56,
// scale 1.5 gives 66.
int IntroductionScreen::topBarHeight() const { return std::max(56, int(std::lround(24 + 2 * 14 * textScale()))); }

// Returns a scroll area holding picture, title, body and tip, plus the research button on the last
// page. The stretches above and below centre the content when the page is taller than it needs.
// The picture has no final height yet; updatePictureBoxes() sets it from the sizes recorded in
// texts_.
QWidget* IntroductionScreen::buildPage(int index) {
    const IntroductionPage& data = introductionPages().at(index);
    const double k = textScale();
    const QColor dark = rgb(darkBlue);

    auto* scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);

    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("introduction-content-%1").arg(index));
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(0);
    column->addStretch(1);

    QWidget* picture;
    if (index == 0) {
        // The only place brain_ is set, so page 0 has to be built before the constructor or
        // syncBrainMotion() uses it.
        brain_ = new BrainPicture(brainMotion_, animate_, content);
        brain_->setObjectName(QStringLiteral("introduction-brain"));
        picture = brain_;
    } else {
        auto* mascot = new AxolMascot(pictureAssets.at(index), 120, Qt::AlignCenter, content);
        mascot->setObjectName(QStringLiteral("introduction-axol-%1").arg(index));
        picture = mascot;
    }
    // The vertical policy is fixed, so the layout does not stretch the picture beyond the height
    // chosen in updatePictureBoxes().
    picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pictures_.append(picture);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    auto* title = new TextBlock(data.title, content);
    title->setObjectName(QStringLiteral("introduction-title-%1").arg(index));
    title->setTextFont(Theme::font(28, 800, k));
    title->setColor(dark);
    title->setAlignment(Qt::AlignHCenter);
    title->setLineHeight(1.15);
    title->setHeading(true);
    column->addWidget(title);
    column->addSpacing(16);

    auto* body = new TextBlock(data.body, content);
    body->setObjectName(QStringLiteral("introduction-body-%1").arg(index));
    body->setTextFont(Theme::font(17, 400, k));
    body->setColor(rgb(0xFF425360));
    body->setAlignment(Qt::AlignHCenter);
    body->setLineHeight(1.45);
    column->addWidget(body);
    column->addSpacing(16);

    auto* tipBox = new TipBox(content);
    auto* tipLayout = new QVBoxLayout(tipBox);
    tipLayout->setContentsMargins(16, 16, 16, 16);
    auto* tip = new TextBlock(data.tip, tipBox);
    tip->setObjectName(QStringLiteral("introduction-tip-%1").arg(index));
    tip->setTextFont(Theme::font(14, 400, k));
    tip->setColor(dark);
    tip->setAlignment(Qt::AlignHCenter);
    tip->setLineHeight(1.4);
    tipLayout->addWidget(tip);
    column->addWidget(tipBox);

    // The pointers are kept so that the heights below the picture can be measured again at each
    // new width. The research entry stays null except on the last page.
    texts_.append(PageTexts{title, body, tipBox, nullptr});
    if (index == pageCount - 1) {
        column->addSpacing(8);
        auto* research = Theme::textButton(QStringLiteral("Istraživanja i izvori"), content);
        research->setObjectName(QStringLiteral("introduction-research"));
        research->setIcon(Assets::icon(QStringLiteral("book"), Theme::scheme().primary));
        research->setIconSize(QSize(18, 18));
        connect(research, &QPushButton::clicked, this, &IntroductionScreen::research);
        column->addWidget(research);
        texts_.last().research = research;
    }
    column->addStretch(1);
    scroll->setWidget(content);
    // setWidget turns the background on; the page shows the screen's colour.
    content->setAutoFillBackground(false);
    return scroll;
}

// Gives each picture its width limit and height, then makes each page at least as tall as the
// pager. It reads the live sizes and text heights on each call, so it can be repeated freely.
void IntroductionScreen::updatePictureBoxes() {
    const int pagerWidth = pager_->width(), pagerHeight = pager_->height();
    const double windowWidth = window()->width();
    // At most 80 % of the window and never wider than the text column, whose side margins are 24
    // px each. A 1000 px window with a 720 px pager gives min(800, 672) = 672.
    const double w = std::max(0.0, std::min(0.8 * windowWidth, pagerWidth - 48.0));
    // 36 % of the pager's height within limits: 500 px gives 180, and anything above about 639 px
    // stays at 230.
    const double mascotHeight = std::clamp(0.36 * pagerHeight, 120.0, 230.0);
    const int textWidth = std::max(1, pagerWidth - 48);
    const double bodyLine = 17 * textScale() * 1.45;
    for (int i = 0; i < pictures_.size(); ++i) {
        QWidget* picture = pictures_[i];
        double h = i == 0 ? w / brainAspect : mascotHeight;
        // Where the page would scroll, the picture gives up height so that the rest fits below it;
        // when that would leave too small a picture, it still leaves the title and the first lines
        // of the text in view. Where the page fits, the picture keeps its size.
        const PageTexts& t = texts_[i];
        const int title = t.title->heightForWidth(textWidth);
        const int body = t.body->heightForWidth(textWidth);
        // These numbers repeat the spacings set in buildPage(): 24 below the picture, 16 around
        // the body and 8 above the research button. Change them together, or the picture is sized
        // for the wrong amount of room.
        const int below = 24 + title + 16 + body + 16 + t.tip->heightForWidth(textWidth) +
                          (t.research ? 8 + t.research->sizeHint().height() : 0);
        // The 32 is the content's top and bottom margins of 16 each.
        const double room = pagerHeight - 32.0;
        if (h + below > room) {
            constexpr double smallest = 120;
            const double whole = room - below;
            // The room left beside the title and at most two lines of body text. At scale 1.0 a
            // line is 17 * 1.45 = 24.65 px, so two lines count as 50.
            const double start = room - (24 + title + 16 + std::min(double(body), std::ceil(2 * bodyLine)));
            // With a 600 px pager, room is 568 and a mascot starts at 216. If 400 px stand below
            // it, whole is 168 and becomes the height. If 500 px stand below, whole is only 68, so
            // start decides: with a 40 px title it is 438, the mascot keeps its 216 and the page
            // scrolls.
            h = std::max(0.0, std::min(h, whole >= smallest ? whole : std::max(smallest, start)));
        }
        picture->setMaximumWidth(int(std::lround(w)));
        picture->updateGeometry();
        if (auto* mascot = qobject_cast<AxolMascot*>(picture)) mascot->setBoxHeight(h);
        else picture->setFixedHeight(int(std::lround(h)));
    }
    for (int i = 0; i < pager_->count(); ++i) {
        auto* scroll = static_cast<QScrollArea*>(pager_->page(i));
        // Without this minimum the content could be shorter than the view, and the stretches from
        // buildPage() would have nothing to share out. The cast relies on buildPage() returning a
        // scroll area.
        scroll->widget()->setMinimumHeight(pagerHeight);
    }
    // Settled now, not after the next paint: otherwise a page that no longer fits gets its scroll
    // bar one frame late, and the first frame differs from the second.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void IntroductionScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updatePictureBoxes();
}

// The pager already has its new size when this event arrives. The event is passed on, so the pager
// still lays out its own pages.
bool IntroductionScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pager_ && event->type() == QEvent::Resize) updatePictureBoxes();
    return QWidget::eventFilter(watched, event);
}

// Derives the whole footer from page_ and completing_, so it has to run after either changes. Page
// 0 reads "1 od 5" with the back button disabled; the last page changes the forward button's text.
void IntroductionScreen::updateFooter() {
    static_cast<PageDots*>(dots_)->setCurrent(page_);
    pageNumber_->setText(QStringLiteral("%1 od %2").arg(page_ + 1).arg(pageCount));
    next_->setText(page_ >= pageCount - 1 ? QStringLiteral("Započni") : QStringLiteral("Sljedeće"));
    back_->setEnabled(page_ > 0 && !completing_);
    next_->setEnabled(!completing_);
    skip_->setEnabled(!completing_);
}

// The one place page_ is written after construction. It follows the pager, so the footer changes
// as a slide or drag passes the halfway point.
void IntroductionScreen::pageShown(int page) {
    page_ = page;
    updateFooter();
    syncBrainMotion();
}

// Only steers the pager; page_ changes later through pageShown(). Requests made while completing
// are dropped, and out-of-range pages are clamped.
void IntroductionScreen::move(int page) {
    if (completing_) return;
    page = std::clamp(page, 0, pageCount - 1);
    if (settings_ && settings_->disableAnimations()) pager_->jumpTo(page);
    else pager_->slideTo(page);
}

// Both the start and the end of completing go through here, so the flag and the buttons' enabled
// state change together.
void IntroductionScreen::setCompleting(bool on) {
    completing_ = on;
    updateFooter();
    // The disabled buttons gave the focus away; the keyboard (and the back shortcut, which needs the
    // focus inside) gets it back when the screen stays.
    if (!on && isVisible() && !ModalOverlay::topmost()) {
        QWidget* focus = window()->focusWidget();
        // Focus that is already somewhere inside the screen is left alone; only missing or outside
        // focus is brought back.
        if (!(focus && isAncestorOf(focus))) next_->setFocus(Qt::OtherFocusReason);
    }
}

// Runs the caller's completion once at a time: the flag is set before the callback, so a second
// click or back request during it does nothing. A success unlocks the footer in awaitCompletion(),
// a failure in the handler below, where the error is shown first.
void IntroductionScreen::complete() {
    if (completing_) return;
    setCompleting(true);
    QPointer<IntroductionScreen> self(this);
    const QFuture<void> done = futureOf([this] { return onComplete_ ? onComplete_() : QtFuture::makeReadyFuture(); });
    // The callback may delete this screen, for example by replacing it with the next one. From
    // then on no member may be touched.
    if (!self) return;
    const QFuture<void> completed = awaitCompletion(done);
    // Whatever failed is shown, and the screen stays usable for another try.
    onFailure(this, completed, [this](const std::exception_ptr& failure) {
        showError(this, failure);
        setCompleting(false);
    });
}

// Clears the flag only when done succeeds. A failure leaves through the co_await, skips the next
// line and reaches complete()'s failure handler by way of the returned future.
AsyncTask<void> IntroductionScreen::awaitCompletion(QFuture<void> done) {
    co_await unlessDropped(this, done);
    setCompleting(false);
}

void IntroductionScreen::research() {
    auto* sheet = new ResearchSheet(this, !(settings_ && settings_->disableAnimations()));
    // The sheet lives on the window; it goes when the screen does.
    connect(this, &QObject::destroyed, sheet, [sheet] { sheet->done(false); });
    sheet->open();
}

// Brings the motion in line with the settings, the page and the visibility. Safe to repeat: a
// motion already in the right state is left as it is. It is called on showing, on a page change
// and on a settings change.
void IntroductionScreen::syncBrainMotion() {
    animate_ = settings_ ? !settings_->disableAnimations() && !settings_->accessibleNavigation() : true;
    brain_->setAnimate(animate_);
    // Hidden under another page (or not shown yet), nothing here moves.
    if (animate_ && page_ == 0 && isVisible()) {
        // A paused turn goes on from where it was, while a stopped one begins at 0. Leaving page 0
        // therefore pauses the motion, and coming back does not make the brain jump.
        if (brainMotion_->state() == QAbstractAnimation::Paused) brainMotion_->resume();
        else if (brainMotion_->state() == QAbstractAnimation::Stopped) brainMotion_->start();
    } else if (brainMotion_->state() == QAbstractAnimation::Running) {
        brainMotion_->pause();
    }
}

// Idle with allowBack_ set gives true. Idle without it starts completion and gives false. While
// completing it gives false and does nothing, so the screen is not closed under a pending
// completion.
bool IntroductionScreen::requestBack() {
    if (allowBack_ && !completing_) return true;
    if (!completing_) complete();
    return false;
}

// The pager ignores buttons other than the left one, so a back press over it travels up to here.
// Returning without the base call keeps the event accepted, and it goes no further up.
void IntroductionScreen::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton) {
        if (requestBack()) emit closeRequested();
        return;
    }
    QWidget::mousePressEvent(event);
}

// The pictures are sized before the first paint, and the motion can start now because isVisible()
// is already true here.
void IntroductionScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updatePictureBoxes();
    syncBrainMotion();
    // Keyboard users start on the forward button; the back shortcut also needs focus inside.
    QWidget* focus = window()->focusWidget();
    if (!ModalOverlay::topmost() && !(focus && isAncestorOf(focus))) next_->setFocus(Qt::OtherFocusReason);
}

// Pausing keeps the current value, so showEvent() can resume the same turn through
// syncBrainMotion().
void IntroductionScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // isVisible() may still be true while the hide is delivered, so stop here directly.
    if (brainMotion_->state() == QAbstractAnimation::Running) brainMotion_->pause();
}
