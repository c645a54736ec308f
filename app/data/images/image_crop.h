#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>

// The blocking steps of cropping a picture, run on a worker. Failures are FormatError with the
// sentence to show.
namespace image_crop {

inline constexpr int kPreviewSide = 2048;
inline constexpr double kMinSpan = 0.02;

// The preview's size: the picture's own when its longer side is at most 2048, else scaled to it
// (each side rounded half away from zero and held between 1 and 2048).
QSize previewSize(QSize picture);

// The picked picture decoded for the dialog: PNG, JPEG or WebP of at most 25 MiB, each side 1 to
// 32,768 pixels and at most 50,000,000 pixels, EXIF orientation applied, at previewSize. Any
// failure raises "Sliku nije moguće otvoriti. Odaberi drugu sliku.".
QImage loadPreview(const QByteArray& bytes);

// The output size of `region` (normalised, left/top/right/bottom within 0..1) of a W × H picture.
QSize outputSize(QSize picture, const QRectF& region);

// The region of `picture` at its own resolution, as PNG. Raises "Neispravno područje
// izrezivanja." for a region outside 0..1, empty or not finite, and "Izrezana slika veća je od
// 5 MB." when the encoder gives nothing.
QByteArray renderCrop(const QImage& picture, const QRectF& region);

}  // namespace image_crop
