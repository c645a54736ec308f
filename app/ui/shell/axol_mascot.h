#pragma once

#include <QSizeF>
#include <QWidget>

// A mascot picture fitted whole into a box of a given height and placed at an alignment. It takes
// no pointer input, so whatever lies beneath it stays usable.
class AxolMascot : public QWidget {
    Q_OBJECT
public:
    // The artwork's aspect ratio, width to height.
    static constexpr double aspect = 680.0 / 490.0;

    AxolMascot(const QString& asset, double height, Qt::Alignment alignment = Qt::AlignCenter,
               QWidget* parent = nullptr);

    QString asset() const { return asset_; }
    double boxHeight() const { return height_; }
    void setBoxHeight(double height);
    Qt::Alignment alignment() const { return alignment_; }

    // Where the picture is drawn, in the widget's coordinates.
    QRectF pictureRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString asset_;
    double height_;
    Qt::Alignment alignment_;
};

// The size of a page mascot for a window of a given width in logical pixels (the home screen's
// sidebar taken off from 1000 px on).
QSizeF pageMascotSize(double windowWidth);
QSizeF pageMascotSize(const QWidget* context);
