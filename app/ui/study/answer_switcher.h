#pragma once

#include <QList>
#include <QWidget>

class AnimationClock;

// Holds the answer area of a card and animates its changes: the new content unfolds from its top
// edge (clipped) while it fades in from 0.35, over 380 ms easing out; the old content folds away
// over 220 ms easing in and stands above the new one until it is gone.
class AnswerSwitcher : public QWidget {
    Q_OBJECT
public:
    explicit AnswerSwitcher(QWidget* parent = nullptr);
    ~AnswerSwitcher() override;

    // Takes `content` over; without `animate` the switch happens at once.
    void setContent(QWidget* content, bool animate);
    QWidget* content() const;
    // Old contents still folding away.
    int outgoingCount() const { return int(boxes_.size()) - 1; }
    // How far the current content has unfolded (1 at rest).
    double currentFactor() const;
    // Ends every running switch at its end state.
    void finish();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Box;
    void place();
    void drop(Box* box);

    QList<Box*> boxes_;  // outgoing first, the current content last
};
