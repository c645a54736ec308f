#pragma once

#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <QElapsedTimer>

// Pages side by side, one shown at a time; the pointer drags them sideways and a release settles on
// the nearest page (or the next one in the direction of a quick swipe).
class IntroductionPager : public QWidget {
    Q_OBJECT
public:
    static constexpr int slideMs = 250;

    explicit IntroductionPager(QWidget* parent = nullptr);

    void addPage(QWidget* page);
    int count() const { return int(pages_.size()); }
    QWidget* page(int index) const { return pages_.value(index); }

    // The page shown: the nearest whole page to the position.
    int currentPage() const;
    // The position in pages (0 is the first page, 1.5 halfway between the second and the third).
    double position() const { return position_; }
    bool isSliding() const;

    void jumpTo(int page);
    void slideTo(int page);

signals:
    void pageChanged(int page);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setPosition(double position);
    void layoutPages();
    void settle(double velocityPagesPerSecond);

    QList<QWidget*> pages_;
    double position_ = 0;
    int reported_ = 0;
    QVariantAnimation* slide_;

    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressPoint_;
    double pressPosition_ = 0;
    QElapsedTimer sampleClock_;
    double lastX_ = 0;
    qint64 lastMs_ = 0;
    double velocity_ = 0;  // pages per second, towards higher pages positive
};
