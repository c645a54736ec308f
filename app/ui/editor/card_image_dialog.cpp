/*
 * Shows pictures as a grid of labelled tiles and answers with the one clicked. The tile's callback
 * stores its image in result_ and closes the dialog with true, and chooseCardImage passes the
 * outcome on as a future.
 */
#include "ui/editor/card_image_dialog.h"

#include "ui/cards/bounded_image.h"
#include "ui/shell/dialog_answer.h"
#include "ui/shell/theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// One picture with its label; a click chooses it.
class ImageTile : public QWidget {
public:
    ImageTile(const CardImage& image, std::function<void()> chosen, QWidget* parent)
        : QWidget(parent), chosen_(std::move(chosen)) {
        setObjectName(QStringLiteral("card-image-tile"));
        setCursor(Qt::PointingHandCursor);
        setFixedWidth(180);
        setMaximumHeight(150);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        BoundedImageOptions options;
        // Three times the logical width of 150, which leaves pixels to spare on dense screens.
        options.cacheWidth = 450;
        options.width = 150;
        options.height = 112;
        options.semanticLabel = image.label;
        options.cornerRadius = 20;
        auto* picture = new BoundedImage(image.image, ImageFit::cover, options, this);
        column->addWidget(picture);
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        // The text is cut to the tile's width of 180; the accessible name keeps the whole label.
        label->setText(label->fontMetrics().elidedText(image.label, Qt::ElideRight, 180));
        label->setToolTip(image.label.toHtmlEscaped());
        label->setObjectName(QStringLiteral("card-image-label"));
        column->addWidget(label);
        setAccessibleName(image.label);
    }

protected:
    // Chooses on release and only inside the tile, so dragging off it before letting go cancels
    // the click.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) chosen_();
    }

private:
    std::function<void()> chosen_;
};

}  // namespace

CardImageDialog::CardImageDialog(QWidget* context, const QList<CardImage>& images)
    : MediaDialog(context, QStringLiteral("Slika iz kartice"), 560) {
    setObjectName(QStringLiteral("card-image-dialog"));
    auto* grid = new QGridLayout();
    grid->setSpacing(12);
    constexpr int columns = 3;
    for (qsizetype i = 0; i < images.size(); ++i) {
        const CardImage image = images[i];
        // The callback holds its own copy of the image, so it does not depend on the caller's
        // list. The tile starts without a parent and gets one when the grid joins the body's
        // layout below.
        auto* tile = new ImageTile(
            image,
            [this, image] {
                result_ = image;
                done(true);
            },
            nullptr);
        tiles_.append(tile);
        // Fills row by row: index 4 lands in row 1, column 1.
        grid->addWidget(tile, int(i / columns), int(i % columns));
    }
    body()->addLayout(grid);
}

QFuture<std::optional<CardImage>> chooseCardImage(QWidget* context, const QList<CardImage>& images) {
    const DialogAnswer<std::optional<CardImage>> answer;
    // With no window to open over, the future is answered with none straight away.
    if (!context || !context->window()) {
        answer(std::nullopt);
        return answer.future();
    }
    auto* dialog = new CardImageDialog(context, images);
    answer.follow(dialog);
    dialog->open();
    return answer.future();
}
