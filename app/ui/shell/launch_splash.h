#pragma once

#include <QWidget>

// The page shown while storage and the introduction flag load: the launch logo on light blue.
class LaunchSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb background = 0xFF71CBFF;
    static constexpr int logoBox = 288;
    static inline const QString logoAsset = QStringLiteral("assets/images/launch_logo.png");

    explicit LaunchSplash(QWidget* parent = nullptr);

    // Where the logo is drawn, in the splash's coordinates.
    QRect logoRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
