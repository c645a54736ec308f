#pragma once

#include "data/async/async_task.h"
#include "domain/shared_bytes.h"
#include "domain/skrib_document.h"
#include "ui/cards/bounded_image.h"

#include <QIcon>
#include <QImage>
#include <QWidget>

// The square picture of a deck: its cover, else the first picture on its cards, else a
// placeholder of stacked cards. Corners are rounded at 20 px whatever the edge; pictures are
// decoded at most 360 px on their longer side, shared with every other display of the same buffer
// while one of them is alive.
class DeckArtwork : public QWidget {
    Q_OBJECT
public:
    static constexpr int decodeBound = 360;
    static constexpr double cornerRadius = 20;

    DeckArtwork(const SkribDocument& document, double size, QWidget* parent = nullptr);

    // The picture shown for a deck: the cover; else the first picture going card by card, the
    // question before the answer; else none.
    static SharedBytes pictureOf(const SkribDocument& document);

    double edge() const { return size_; }
    // Whether the placeholder shows: no picture, a picture that cannot be decoded, or (for now)
    // one still being decoded.
    bool showsPlaceholder() const { return image_.isNull(); }
    bool isReady() const { return ready_; }
    const QImage& image() const { return image_; }

    QSize sizeHint() const override;

signals:
    void ready();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AsyncTask<void> showDecoded(QFuture<QImage> decoding);

    double size_;
    BoundedImage::Decode decode_;
    QImage image_;
    QIcon placeholderIcon_;  // in placeholderInk_
    QRgb placeholderInk_ = 0;
    bool ready_ = false;
};
