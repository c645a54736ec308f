#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

class AxolMascot;
class QLabel;
class QPushButton;

// The home destination's banner: a picture of neurons with the title, the headline, the start
// button and the page mascot at its bottom right. Wide from 600 px.
class LearningHero : public QWidget {
    Q_OBJECT
public:
    static inline const QString backgroundAsset = QStringLiteral("assets/images/header_neurons.png");

    LearningHero(std::function<void()> onStart, const QString& mascotAsset, QWidget* parent = nullptr);

    bool isWide() const { return width() >= 600; }
    // Starts making the background for a hero of `pixels` device pixels on a worker, so that the
    // first paint of a hero that size finds it made rather than decoding the picture itself.
    // Harmless when no hero of that size comes: a paint of another size decodes its own.
    static void prefetchBackground(QSize pixels, bool wide);
    // Whether such a prefetch is waiting for its paint.
    static bool isBackgroundPrefetched(QSize pixels, bool wide);
    QPushButton* startButton() const { return start_; }
    AxolMascot* mascot() const { return mascot_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    QSize pixelSize() const;

    std::function<void()> onStart_;
    QWidget* text_;
    QLabel* title_;
    QLabel* caps_;
    QLabel* headline_[2];
    QLabel* lines_;
    QPushButton* start_;
    AxolMascot* mascot_;
    // The background picture cut and scaled to the hero's size, made again only when that changes:
    // the hero repaints on every scroll step of the home page.
    QImage picture_;  // the decoded copy of the background, at pictureScale_ of its full size
    double pictureScale_ = 0;
    QPixmap background_;
    bool backgroundWide_ = false;
};
