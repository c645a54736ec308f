#pragma once

#include <QDir>
#include <QImage>
#include <QString>

// Keeps a picture of a screen for a person to look at, as build/test-output/<screen>-<width>x<height>.png:
// one picture per screen and size, under the build folder so the source tree stays clean.
// Returns whether it was written.
inline bool saveScreenshot(const QImage& image, const QString& screen) {
    const QString folder = QStringLiteral(SKRIB_BUILD_DIR "/test-output");
    if (image.isNull() || !QDir().mkpath(folder)) return false;
    return image.save(QStringLiteral("%1/%2-%3x%4.png").arg(folder, screen).arg(image.width()).arg(image.height()));
}
