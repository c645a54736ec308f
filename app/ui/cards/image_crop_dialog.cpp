/*
 * Lets the user choose a rectangle of a picture and gives back that part, optimized. The
 * constructor builds the controls and starts the decode on a worker, whose outcome arrives in
 * previewLoaded. The sliders only send requests, which change the four region fractions if
 * accepted, and save crops and optimizes in the background. A change to the preview, the region,
 * the error or the busy flag is followed by refresh, which brings the widgets in line with those
 * fields. result_ is filled before done(true), and cropImage offers the outcome as a future.
 */
#include "ui/cards/image_crop_dialog.h"

#include "data/async/async_task.h"
#include "data/async/background_task.h"
#include "data/failure_sentence.h"
#include "data/images/image_crop.h"
#include "data/images/image_optimizer.h"
#include "ui/media/range_slider.h"
#include "ui/shell/assets.h"
#include "ui/shell/dialog_answer.h"
#include "ui/shell/dialog_default_button.h"
#include "ui/shell/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// The preview fitted whole and centred, the part outside the region darkened, the region outlined.
class CropPainter : public QWidget {
public:
    explicit CropPainter(QWidget* parent) : QWidget(parent) {
        setFixedHeight(240);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Keeps only the pointer, so the image must live as long as this widget can paint; the dialog
    // passes its own preview_ member. The region is in fractions of the picture, from 0 to 1.
    void set(const QImage* image, QRectF region) {
        image_ = image;
        region_ = region;
        update();
    }
    // Maps the fractions onto the fitted picture, not onto the widget: with the picture fitted at
    // left 100 and 200 wide, a region from 0.25 to 0.75 runs from x 150 to 250. It reads image_
    // unchecked, so paintEvent tests the pointer first.
    QRectF cropRect() const {
        const QRectF fitted = Assets::fitRect(image_->size(), QRectF(rect()));
        return QRectF(fitted.left() + region_.left() * fitted.width(), fitted.top() + region_.top() * fitted.height(),
                      region_.width() * fitted.width(), region_.height() * fitted.height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!image_ || image_->isNull()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF fitted = Assets::fitRect(image_->size(), QRectF(rect()));
        p.drawImage(fitted, *image_);
        const QRectF crop = cropRect();
        QPainterPath outside;
        outside.addRect(fitted);
        QPainterPath inside;
        inside.addRect(crop);
        // Cutting the crop out of the path keeps the chosen part at full brightness; 0.54 × 255 =
        // 137.7 rounds to an alpha of 138.
        p.fillPath(outside.subtracted(inside), QColor(0, 0, 0, int(std::lround(0.54 * 255))));
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(crop);
    }

private:
    const QImage* image_ = nullptr;
    QRectF region_;
};

QString percent(double value) { return QString::number(std::lround(value * 100)) + QLatin1Char('%'); }

const QString kUnreadable = QStringLiteral("Sliku nije moguće otvoriti. Odaberi drugu sliku.");
const QString kCropFailed = QStringLiteral("Izrezivanje nije uspjelo.");

}  // namespace

ImageCropDialog::ImageCropDialog(QWidget* context, const SharedBytes& image)
    : MediaDialog(context, QStringLiteral("Izrezi sliku"), 560), image_(image) {
    setObjectName(QStringLiteral("image-crop-dialog"));
    QVBoxLayout* column = body();
    loading_ = new QProgressBar(this);
    // An empty range makes the bar show activity without a percentage, as the decode reports no
    // progress.
    loading_->setRange(0, 0);
    loading_->setTextVisible(false);
    column->addWidget(loading_);

    view_ = new CropPainter(this);
    view_->setObjectName(QStringLiteral("crop-preview"));
    column->addWidget(view_);
    horizontalLabel_ = new QLabel(QStringLiteral("Vodoravno područje"), this);
    horizontal_ = new RangeSlider(this);
    horizontal_->setObjectName(QStringLiteral("crop-horizontal"));
    verticalLabel_ = new QLabel(QStringLiteral("Okomito područje"), this);
    vertical_ = new RangeSlider(this);
    vertical_->setObjectName(QStringLiteral("crop-vertical"));
    // Both sliders work in the same 0 to 1 fractions as region(), so their values are stored
    // without conversion.
    for (RangeSlider* slider : {horizontal_, vertical_}) {
        slider->setRange(0, 1);
        slider->setDivisions(100);
        slider->setLabelText(percent);
    }
    whole_ = Theme::textButton(QStringLiteral("Cijela slika"), this);
    whole_->setObjectName(QStringLiteral("crop-whole"));
    column->addWidget(horizontalLabel_);
    column->addWidget(horizontal_);
    column->addWidget(verticalLabel_);
    column->addWidget(vertical_);
    column->addWidget(whole_, 0, Qt::AlignLeft);

    errorLabel_ = new QLabel(this);
    errorLabel_->setObjectName(QStringLiteral("crop-error"));
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setWordWrap(true);
    errorLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().error.name()));
    column->addWidget(errorLabel_);

    cancel_ = Theme::textButton(QStringLiteral("Odustani"), this);
    apply_ = Theme::filledButton(QStringLiteral("Primijeni"), this);
    actions()->addWidget(cancel_);
    actions()->addWidget(apply_);

    connect(horizontal_, &RangeSlider::requested, this, &ImageCropDialog::requestHorizontal);
    connect(vertical_, &RangeSlider::requested, this, &ImageCropDialog::requestVertical);
    connect(whole_, &QPushButton::clicked, this, [this] {
        h0_ = v0_ = 0;
        h1_ = v1_ = 1;
        refresh();
    });
    connect(cancel_, &QPushButton::clicked, this, [this] { done(false); });
    connect(apply_, &QPushButton::clicked, this, [this] { save(); });
    DialogDefaultButton::set(this, apply_);
    // The focus waits on the dialog while the preview loads, so Enter never reaches "Odustani".
    setInitialFocus(this);
    // Brings the widgets to the loading state before the decode starts: bar visible, crop controls
    // hidden, apply disabled.
    refresh();

    // Decoded on a worker; a picture the reader refuses is told in its words.
    const QFuture<void> loading = loadPreview();
    // An exception from the load comes here, while a null picture without one is handled in
    // loadPreview; both end in previewLoaded with a null image.
    onFailure(this, loading, [this](const std::exception_ptr& failure) {
        previewLoaded(QImage(), failureSentence(failure, kUnreadable));
    });
}

AsyncTask<void> ImageCropDialog::loadPreview() {
    // Read on the worker too: a stored deck's picture comes from its file.
    const QFuture<QImage> decoding =
        runInBackground([image = image_] { return image_crop::loadPreview(image.bytes()); });
    const std::optional<QImage> preview = co_await unlessDropped(this, decoding);
    // No value and a null image count as the same failure, so preview_ is non-null exactly when
    // there is something to crop.
    if (!preview || preview->isNull()) previewLoaded(QImage(), kUnreadable);
    else previewLoaded(*preview, QString());
}

// Built from two corners, not from a corner and a size: 0.2 to 0.6 across and 0 to 0.5 down give a
// width of 0.4 and a height of 0.5.
QRectF ImageCropDialog::region() const { return QRectF(QPointF(h0_, v0_), QPointF(h1_, v1_)); }

QString ImageCropDialog::errorText() const { return error_; }

// Takes both outcomes of the decode; a null preview with a message means failure. refresh() runs
// before the focus moves, so the slider is already shown, and the focus moves only if it still
// rests on the dialog, not on a control the user has gone to.
void ImageCropDialog::previewLoaded(const QImage& preview, const QString& error) {
    preview_ = preview;
    error_ = error;
    refresh();
    // The sliders are the dialog's first controls once there is something to crop.
    if (!preview_.isNull() && hasFocus()) horizontal_->setFocus(Qt::OtherFocusReason);
}

// A refused request still refreshes, which sets the slider back to the stored h0_ and h1_. The
// 1e-9 absorbs rounding: 0.30 − 0.28 comes out slightly below 0.02 in doubles and must still pass
// as the smallest span.
void ImageCropDialog::requestHorizontal(double start, double end) {
    if (busy_ || preview_.isNull() || end - start < image_crop::kMinSpan - 1e-9) {
        refresh();
        return;
    }
    h0_ = start;
    h1_ = end;
    refresh();
}

// The same rule for the region down the picture; h0_ and h1_ stay as they are.
void ImageCropDialog::requestVertical(double start, double end) {
    if (busy_ || preview_.isNull() || end - start < image_crop::kMinSpan - 1e-9) {
        refresh();
        return;
    }
    v0_ = start;
    v1_ = end;
    refresh();
}

void ImageCropDialog::refresh() {
    const bool shown = !preview_.isNull();
    // The bar goes away after a failure too, leaving the error sentence in its place.
    loading_->setVisible(!shown && error_.isEmpty());
    for (QWidget* w :
         {view_, static_cast<QWidget*>(horizontalLabel_), static_cast<QWidget*>(horizontal_),
          static_cast<QWidget*>(verticalLabel_), static_cast<QWidget*>(vertical_), static_cast<QWidget*>(whole_)})
        w->setVisible(shown);
    static_cast<CropPainter*>(view_)->set(&preview_, region());
    horizontal_->setValues(h0_, h1_);
    vertical_->setValues(v0_, v1_);
    // Every control is disabled one by one while saving.
    horizontal_->setEnabled(!busy_);
    vertical_->setEnabled(!busy_);
    whole_->setEnabled(!busy_);
    cancel_->setEnabled(!busy_);
    // Applying needs a preview, but cancelling does not, so the dialog can still be left when the
    // picture is unreadable.
    apply_->setEnabled(shown && !busy_);
    apply_->setText(busy_ ? QStringLiteral("Spremanje...") : QStringLiteral("Primijeni"));
    errorLabel_->setText(error_);
    errorLabel_->setVisible(!error_.isEmpty());
    setBlocking(busy_);
    // Comes last, once the visibility and the texts that affect the size are settled.
    relayout();
}

// busy_ is set before the work starts, so a second call returns at once and slider requests are
// refused meanwhile. Only saveFailed clears it; after a success the dialog closes while still
// busy.
void ImageCropDialog::save() {
    if (busy_ || preview_.isNull()) return;
    busy_ = true;
    refresh();
    const QFuture<void> saving = cropAndOptimize();
    onFailure(this, saving,
              [this](const std::exception_ptr& failure) { saveFailed(failureSentence(failure, kCropFailed)); });
}

AsyncTask<void> ImageCropDialog::cropAndOptimize() {
    // The exact comparison matches the starting values and those set by the whole-picture button.
    // Any smaller region goes through renderCrop instead of using the picked bytes.
    const bool whole = h0_ == 0 && v0_ == 0 && h1_ == 1 && v1_ == 1;
    const SharedBytes picked = image_;
    const QImage preview = preview_;
    const QRectF region = this->region();
    // The worker gets copies taken beforehand and never touches the dialog's fields.
    const QFuture<OptimizedImage> optimizing = runInBackground([whole, picked, preview, region] {
        // The crop comes from the preview, so it is never finer than the preview.
        const SharedBytes source = whole ? picked : SharedBytes(image_crop::renderCrop(preview, region));
        return optimizeImageNow(source);
    });
    const std::optional<OptimizedImage> image = co_await unlessDropped(this, optimizing);
    if (!image) {
        saveFailed(kCropFailed);
        co_return;
    }
    // Only the picture and its type are filled in; the other fields keep their defaults.
    CardSide side;
    side.image = image->bytes;
    side.mime = image->mime;
    result_ = side;
    done(true);
}

// Clearing busy_ enables the controls again. Preview and region are kept, so the user can adjust
// the region or simply retry.
void ImageCropDialog::saveFailed(const QString& message) {
    busy_ = false;
    error_ = message;
    refresh();
}

QFuture<std::optional<CardSide>> cropImage(QWidget* context, const CardSide& side) {
    const DialogAnswer<std::optional<CardSide>> answer;
    QFuture<std::optional<CardSide>> future = answer.future();
    // Without a window to open over, the caller gets an answer of none at once and no dialog is
    // made.
    if (!context || !context->window()) {
        answer(std::nullopt);
        return future;
    }
    auto* dialog = new ImageCropDialog(context, side.image);
    // Tied to the answer before opening, so that no close can come before the link exists.
    answer.follow(dialog);
    dialog->open();
    return future;
}
