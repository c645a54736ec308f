#pragma once

#include "ui/shell/assets.h"

#include <QWidget>

class QLabel;

// The brand mark: the logo and the product name, which shrinks (never grows) to fit its space.
class Brand : public QWidget {
    Q_OBJECT
public:
    static constexpr int namePixelSize = 23;

    explicit Brand(bool onDark = false, QWidget* parent = nullptr);
    // The logo as paintEvent fits it, for Assets::prefetch.
    static Assets::Picture logo();

    bool onDark() const { return onDark_; }
    QString name() const;
    // The factor the name is drawn at: 1 when it fits, less when the space is narrower.
    double nameScale() const;
    // The name's drawn width in logical pixels.
    double nameWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont nameFont() const;
    double naturalNameWidth() const;
    QRectF nameArea() const;

    bool onDark_;
};
