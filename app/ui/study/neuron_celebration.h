#pragma once

#include "ui/study/neuron_growth_painter.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class AnimationClock;
class PlatformSettings;

// Wraps the study page. Above the page, when needed, a white overlay that swallows input: while
// nothing plays it follows the page's completion fade; once per activation, unless motion is
// reduced, it grows and retracts a tree of neurons and then fades out over the page.
class NeuronCelebration : public QWidget {
    Q_OBJECT
public:
    static constexpr int durationMs = 1730;

    // `child` is taken over and fills the element; `fade` (0 to 1) drives the overlay while no
    // celebration plays.
    NeuronCelebration(QWidget* child, QVariantAnimation* fade, QWidget* parent = nullptr);
    ~NeuronCelebration() override;

    bool active() const { return active_; }
    void setActive(bool active);

    bool playing() const { return playing_; }
    bool handled() const { return handled_; }
    // Milliseconds into the running (or last) celebration.
    double elapsedMs() const;
    double overlayOpacity() const { return opacity_; }
    // The tree being drawn now, when one is.
    const std::optional<NeuronGrowthPainter>& treePainter() const { return treePainter_; }
    AnimationClock* clock() const { return controller_; }
    QWidget* child() const { return child_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void rebuild();
    bool motionReduced() const;

    QWidget* child_;
    QPointer<QVariantAnimation> fade_;
    QWidget* overlay_ = nullptr;
    AnimationClock* controller_ = nullptr;
    QPointer<PlatformSettings> settings_;
    bool active_ = false;
    bool handled_ = false;
    bool playing_ = false;
    std::shared_ptr<const std::vector<NeuronNode>> nodes_;
    double opacity_ = 0;
    std::optional<NeuronGrowthPainter> treePainter_;
};
