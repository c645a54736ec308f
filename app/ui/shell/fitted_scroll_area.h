#pragma once

#include <QScrollArea>

// A vertically scrolling box that asks for the whole height of its content at its width, so that a
// dialog with room shows all of it, and one in a low window keeps its other parts whole while this
// box scrolls. The content takes the box's width; it never scrolls across.
class FittedScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FittedScrollArea(QWidget* parent = nullptr);

    // Takes over the content.
    void setContent(QWidget* content);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
