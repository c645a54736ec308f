#pragma once

#include <QWidget>

class QPushButton;

// "ZNAM" and "PONOVI": side by side and equally wide from 600 px of width on, stacked at full width
// below it, "ZNAM" first, 12 apart either way.
class VerdictButtons : public QWidget {
    Q_OBJECT
public:
    static constexpr int sideBySideWidth = 600;
    static constexpr int gap = 12;

    explicit VerdictButtons(QWidget* parent = nullptr);

    QPushButton* known() const { return known_; }
    QPushButton* again() const { return again_; }
    bool sideBySide() const { return width() >= sideBySideWidth; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void answered(bool known);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* known_;
    QPushButton* again_;
};
