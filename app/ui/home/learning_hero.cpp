#include "ui/home/learning_hero.h"

#include "data/async/background_task.h"
#include "ui/home/dashboard_layout.h"
#include "ui/shell/assets.h"
#include "ui/shell/axol_mascot.h"
#include "ui/shell/plain_label.h"
#include "ui/shell/theme.h"

#include <QFile>
#include <QFuture>
#include <QList>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <utility>

namespace {

QLabel* whiteLabel(const QString& text, QWidget* parent) {
    // Wrapped: a narrow text column wraps its lines rather than cutting them.
    QLabel* label = plainLabel(text, parent, LabelLines::wrapped);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
}

// Setting a sheet polishes the widget again even when the sheet is the same: on every resize, that is.
void setSheet(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

QFont heroFont(double pixels, int weight, double spacing = 0) {
    QFont f = Theme::font(pixels, weight);
    if (spacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

}  // namespace

LearningHero::LearningHero(std::function<void()> onStart, const QString& mascotAsset, QWidget* parent)
    : QWidget(parent), onStart_(std::move(onStart)) {
    setObjectName(QStringLiteral("learning-hero"));
    text_ = new QWidget(this);
    text_->setObjectName(QStringLiteral("hero-text"));
    auto* column = new QVBoxLayout(text_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    title_ = whiteLabel(QStringLiteral("Poveži sorvilke"), text_);
    caps_ = whiteLabel(QStringLiteral("UTVRDI SVOJE ZNANJE"), text_);
    caps_->setFont(heroFont(11, 700, 1.5));
    headline_[0] = whiteLabel(QStringLiteral("Mali koraci,"), text_);
    headline_[1] = whiteLabel(QStringLiteral("velik napredak."), text_);
    lines_ = whiteLabel(QStringLiteral("Tvoje kartice. Tvoj tempo.\nZnanje koje ostaje."), text_);
    lines_->setObjectName(QStringLiteral("hero-lines"));
    lines_->setFont(heroFont(14, 500));
    start_ = Theme::filledButton(QStringLiteral("Započni učenje"), text_);
    start_->setObjectName(QStringLiteral("hero-start"));
    start_->setLayoutDirection(Qt::RightToLeft);  // the arrow after the label
    start_->setStyleSheet(QStringLiteral("padding-left: 12px; padding-right: 12px;"));
    connect(start_, &QPushButton::clicked, this, [this] {
        if (onStart_) onStart_();
    });
    column->addStretch(1);
    column->addWidget(title_);
    column->addWidget(caps_);
    column->addSpacing(12);
    column->addWidget(headline_[0]);
    column->addWidget(headline_[1]);
    column->addWidget(lines_);
    column->addSpacing(28);
    column->addWidget(start_, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    mascot_ = new AxolMascot(mascotAsset, 0, Qt::AlignBottom | Qt::AlignRight, this);
    mascot_->setObjectName(QStringLiteral("destination-mascot-0"));
    place();
}

void LearningHero::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
    // The first background is made on a worker from here on, while the rest of the frame is laid
    // out and painted; later ones come from the picture already decoded.
    if (picture_.isNull()) prefetchBackground(pixelSize(), isWide());
}

void LearningHero::place() {
    const bool wide = isWide();
    const int margin = wide ? 32 : 20;
    title_->setFont(heroFont(wide ? 20 : 18, 700));
    for (QLabel* line : headline_) line->setFont(heroFont(wide ? 40 : 25, 800, -1));
    const QSizeF mascot = pageMascotSize(this);
    const QRect inner = rect().adjusted(margin, margin, -margin, -margin);
    const double a = dashboard_layout::heroTextWidth(inner.width(), mascot.width());
    const double b = dashboard_layout::heroButtonWidth(a);
    const bool arrow = dashboard_layout::heroButtonHasArrow(b);
    start_->setIcon(arrow ? Assets::icon(QStringLiteral("arrow_forward"), Theme::scheme().onPrimary) : QIcon());
    // Where the label and arrow would not fit the button's width, the label stands alone.
    if (arrow && start_->sizeHint().width() > b) start_->setIcon(QIcon());
    // In the narrowest column the padding gives way before the label is cut.
    setSheet(start_, QStringLiteral("padding-left: 12px; padding-right: 12px;"));
    if (start_->sizeHint().width() > b) setSheet(start_, QStringLiteral("padding-left: 2px; padding-right: 2px;"));
    start_->setFixedWidth(int(std::lround(b)));
    const int wanted = text_->layout()->hasHeightForWidth() ? text_->layout()->totalHeightForWidth(int(std::lround(a)))
                                                            : text_->sizeHint().height();
    const int textHeight = std::max(0, std::min(inner.height(), wanted));
    text_->setGeometry(inner.left(), inner.bottom() + 1 - textHeight, int(std::lround(a)), textHeight);
    text_->setVisible(a > 0);
    if (std::abs(mascot_->boxHeight() - mascot.height()) > 0.01) mascot_->setBoxHeight(mascot.height());
    mascot_->setGeometry(int(std::lround(inner.right() + 1 - mascot.width())),
                         int(std::lround(inner.bottom() + 1 - mascot.height())), int(std::lround(mascot.width())),
                         int(std::lround(mascot.height())));
}

namespace {

// The smallest part of the picture's full size that still covers `pixels`.
double neededScale(QSize full, QSize pixels) {
    return std::max(double(pixels.width()) / full.width(), double(pixels.height()) / full.height());
}

// The picture cut to cover `pixels` and scaled to them: centred when wide, held at the right edge
// otherwise.
QImage coverImage(const QImage& picture, QSize pixels, bool wide) {
    const double scale = std::max(double(pixels.width()) / picture.width(), double(pixels.height()) / picture.height());
    const QSizeF shown(pixels.width() / scale, pixels.height() / scale);
    const double x = wide ? (picture.width() - shown.width()) / 2 : picture.width() - shown.width();
    const QRect source = QRectF(QPointF(x, (picture.height() - shown.height()) / 2), shown).toAlignedRect();
    return picture.copy(source.intersected(picture.rect()))
        .scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The decoded picture and the background cut from it, made on a worker for the hero's first paint.
struct Background {
    QImage picture;
    QImage cover;
};

struct PendingBackground {
    QSize pixels;
    bool wide = false;
    QFuture<Background> made;
};

// The prefetches no paint has taken yet, newest last (UI thread only). A hero is resized a few times
// while its page is first laid out; only the size it is painted at is taken.
QList<PendingBackground>& pendingBackgrounds() {
    static QList<PendingBackground> pending;
    return pending;
}

// The prefetch for a paint of that size, waited for; the others are dropped.
std::optional<Background> takeBackground(QSize pixels, bool wide) {
    const QList<PendingBackground> pending = std::exchange(pendingBackgrounds(), {});
    for (const PendingBackground& p : pending)
        if (p.pixels == pixels && p.wide == wide) return p.made.result();
    return std::nullopt;
}

}  // namespace

bool LearningHero::isBackgroundPrefetched(QSize pixels, bool wide) {
    for (const PendingBackground& p : std::as_const(pendingBackgrounds()))
        if (p.pixels == pixels && p.wide == wide) return true;
    return false;
}

void LearningHero::prefetchBackground(QSize pixels, bool wide) {
    if (pixels.isEmpty() || isBackgroundPrefetched(pixels, wide)) return;
    QList<PendingBackground>& pending = pendingBackgrounds();
    if (pending.size() >= 4) pending.removeFirst();
    pending.append({pixels, wide, runInBackground([pixels, wide] {
                        const QSize full = Assets::imageSize(backgroundAsset);
                        if (!full.isValid()) return Background{};
                        QImage picture = Assets::image(backgroundAsset, neededScale(full, pixels));
                        if (picture.isNull()) return Background{};
                        QImage cover = coverImage(picture, pixels, wide);
                        return Background{std::move(picture), std::move(cover)};
                    })});
}

QSize LearningHero::pixelSize() const { return (QSizeF(size()) * devicePixelRatioF()).toSize(); }

void LearningHero::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect box = rect();
    // Looked up once: the picture is optional, and a missing asset is not worth a warning per frame.
    static const QSize full = Assets::imageSize(backgroundAsset);
    if (full.isValid() && !box.isEmpty()) {
        const qreal dpr = devicePixelRatioF();
        const QSize pixels = pixelSize();
        if (background_.size() != pixels || backgroundWide_ != isWide()) {
            // Made on a worker while the rest of the frame was built (waited for, or run here when
            // no worker has taken it yet).
            if (const std::optional<Background> made = takeBackground(pixels, isWide())) {
                picture_ = made->picture;
                pictureScale_ = picture_.isNull() ? 0 : double(picture_.width()) / full.width();
                background_ = QPixmap::fromImage(made->cover);
            } else {
                // Only as much of the picture is decoded as the band shows: the copy at the
                // smallest scale that still covers the box at its pixel size.
                const double needed = neededScale(full, pixels);
                if (picture_.isNull() || needed > pictureScale_) {
                    picture_ = Assets::image(backgroundAsset, needed);
                    pictureScale_ = picture_.isNull() ? 0 : double(picture_.width()) / full.width();
                }
                background_ =
                    picture_.isNull() ? QPixmap() : QPixmap::fromImage(coverImage(picture_, pixels, isWide()));
            }
            background_.setDevicePixelRatio(dpr);
            backgroundWide_ = isWide();
        }
        if (!background_.isNull()) {
            p.drawPixmap(box.topLeft(), background_);
            return;
        }
    }
    // Without the picture, the brand's blue deepening towards the bottom.
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, QColor::fromRgba(0xFF0A8FD4));
    fill.setColorAt(1, QColor::fromRgba(0xFF064F7A));
    p.fillRect(box, fill);
}
