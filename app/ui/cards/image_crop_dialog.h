#pragma once

#include "data/async/async_task.h"
#include "domain/skrib_document.h"
#include "ui/media/media_dialog.h"

#include <QFuture>
#include <QImage>
#include <QRectF>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class RangeSlider;

// "Izrezi sliku": a preview of the picked picture, the region across and down, and on "Primijeni"
// the region (or the untouched file when the whole picture is chosen) brought under the deck
// limit by the optimizer.
class ImageCropDialog : public MediaDialog {
    Q_OBJECT
public:
    ImageCropDialog(QWidget* context, const SharedBytes& image);

    // The chosen side, set just before the dialog closes with true.
    const std::optional<CardSide>& result() const { return result_; }

    QRectF region() const;
    bool isBusy() const { return busy_; }
    bool hasPreview() const { return !preview_.isNull(); }
    const QImage& preview() const { return preview_; }
    QString errorText() const;

    RangeSlider* horizontalSlider() const { return horizontal_; }
    RangeSlider* verticalSlider() const { return vertical_; }
    QPushButton* wholeButton() const { return whole_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* applyButton() const { return apply_; }

    // The sliders' requests: taken only when the span is at least 0.02.
    void requestHorizontal(double start, double end);
    void requestVertical(double start, double end);

private:
    void previewLoaded(const QImage& preview, const QString& error);
    AsyncTask<void> loadPreview();
    void save();
    AsyncTask<void> cropAndOptimize();
    void saveFailed(const QString& message);
    void refresh();

    SharedBytes image_;
    QImage preview_;
    QString error_;
    bool busy_ = false;
    double h0_ = 0, h1_ = 1, v0_ = 0, v1_ = 1;
    std::optional<CardSide> result_;

    QProgressBar* loading_;
    QWidget* view_;
    QLabel* horizontalLabel_;
    RangeSlider* horizontal_;
    QLabel* verticalLabel_;
    RangeSlider* vertical_;
    QPushButton* whole_;
    QLabel* errorLabel_;
    QPushButton* cancel_;
    QPushButton* apply_;
};

// Opens the dialog for the picture of `side` (its other fields ignored); gives a side holding only
// `image` and `mime`, or none when cancelled or when the window goes away.
QFuture<std::optional<CardSide>> cropImage(QWidget* context, const CardSide& side);
