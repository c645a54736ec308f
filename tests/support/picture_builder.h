#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>

// Pictures made in memory for tests: encoded files, crafted headers, EXIF and animation.
namespace pictures {

// Random pixels from a fixed seed; opaque unless `alpha`, then every alpha byte is random too.
QImage noise(int width, int height, quint32 seed, bool alpha = false);
// A smooth opaque picture that compresses well.
QImage gradient(int width, int height);
QImage filled(int width, int height, QColor color);

QByteArray encoded(const QImage& image, const char* format, int quality = -1);
// A PNG whose header declares width × height with no real pixel data after it.
QByteArray pngHeaderOnly(int width, int height);
// The PNG with a text chunk of `size` bytes after its header: larger, same pixels.
QByteArray withPngPadding(const QByteArray& png, int size);
// Random black and white pixels: small as PNG, large as JPEG.
QImage blackAndWhite(int width, int height, quint32 seed);
// The JPEG with an EXIF block carrying the orientation tag (1 to 8) inserted after its start.
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation);
// An animated WebP with one opaque frame per picture, all of the first picture's size.
QByteArray animatedWebp(const QList<QImage>& frames);

// The decoded picture as an image file shows it (EXIF orientation applied), or null.
QImage decoded(const QByteArray& bytes);

}  // namespace pictures
