#include "ui/library/deck_artwork.h"

#include "ui/cards/bounded_image.h"
#include "ui/shell/assets.h"
#include "ui/shell/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

SharedBytes DeckArtwork::pictureOf(const SkribDocument& document) {
    if (document.thumbnail) return document.thumbnail;
    for (const SkribCard& card : document.cards) {
        if (card.question.image) return card.question.image;
        if (card.answer.image) return card.answer.image;
    }
    return {};
}

DeckArtwork::DeckArtwork(const SkribDocument& document, double size, QWidget* parent)
    : QWidget(parent), size_(std::max(0.0, size)) {
    const int edge = int(std::lround(size_));
    setFixedSize(edge, edge);
    // Decorative: the card beside it names the deck.
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const SharedBytes picture = pictureOf(document);
    if (!picture) {
        ready_ = true;
        return;
    }
    decode_ = BoundedImage::decode(picture, decodeBound);
    showDecoded(*decode_);
}

AsyncTask<void> DeckArtwork::showDecoded(QFuture<QImage> decoding) {
    // An undecodable picture leaves the placeholder; nothing is reported.
    image_ = co_await answerOr(this, decoding, QImage());
    ready_ = true;
    update();
    emit ready();
}

QSize DeckArtwork::sizeHint() const {
    const int edge = int(std::lround(size_));
    return QSize(edge, edge);
}

void DeckArtwork::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, size_, size_);
    if (box.isEmpty()) return;
    QPainterPath rounded;
    rounded.addRoundedRect(box, cornerRadius, cornerRadius);
    p.setClipPath(rounded);
    if (!image_.isNull()) {
        // Cover: fill the square, cutting the overflow around the centre.
        const QSizeF source = image_.size();
        const double scale = std::max(box.width() / source.width(), box.height() / source.height());
        const QSizeF shown(box.width() / scale, box.height() / scale);
        const QRectF part((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2, shown.width(),
                          shown.height());
        p.drawImage(box, image_, part);
        return;
    }
    const Theme::Scheme& scheme = Theme::scheme();
    const QColor fill = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
    const QColor ink = scheme.onPrimaryContainer.isValid() ? scheme.onPrimaryContainer : scheme.onPrimary;
    p.fillRect(box, fill);
    const double iconEdge = 0.45 * size_;
    const QRectF iconBox((size_ - iconEdge) / 2, (size_ - iconEdge) / 2, iconEdge, iconEdge);
    const QRect iconRect = iconBox.toAlignedRect();
    // Drawn from a picture made once for its size and colour (and shared by every placeholder):
    // drawing the shape itself costs about a millisecond a card, most of a resize's frame.
    if (placeholderInk_ != ink.rgba() || placeholderIcon_.isNull()) {
        placeholderIcon_ = Assets::icon(QStringLiteral("stacked_cards"), ink);
        placeholderInk_ = ink.rgba();
    }
    p.drawPixmap(iconRect, placeholderIcon_.pixmap(iconRect.size(), devicePixelRatioF()));
}
