#pragma once

#include <QPushButton>

// A push button whose label ends in an ellipsis when its layout gives it less width than the text
// needs (a category name of one long word on the path line); the whole text is then its tooltip.
// It asks for its full width and accepts as little as a few letters.
class ElidingButton : public QPushButton {
    Q_OBJECT
public:
    explicit ElidingButton(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The label as drawn at the present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};
