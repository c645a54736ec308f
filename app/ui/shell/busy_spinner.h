#pragma once

#include <QWidget>

class QVariantAnimation;

// The indeterminate circular progress indicator in the primary colour; it turns only while shown.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int edge = 40;

    explicit BusySpinner(QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(edge, edge); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* turn_;
};
