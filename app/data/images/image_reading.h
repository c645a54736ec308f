#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

// One way of reading pictures for the whole application: EXIF orientation applied and an
// allocation limit large enough for the 25 MiB pictures the pickers accept.

// Raises QImageReader's allocation limit once per process; every helper below calls it too.
void configureImageReading();

// The pixel size of the first frame as it is shown (after EXIF orientation), read from the
// header without decoding the pixels; none when the decoder does not recognise the bytes.
std::optional<QSize> readImageSize(const QByteArray& bytes);

// The first frame decoded at exactly `size` (in shown orientation), resampled as needed.
// Formats that cannot decode at a smaller size are decoded whole and then scaled.
// A null image when the bytes cannot be decoded.
QImage decodeImageAtSize(const QByteArray& bytes, QSize size);

// The first frame scaled to fit inside `maxSide` × `maxSide` with its aspect ratio kept and
// never enlarged; a null image when the bytes cannot be decoded.
QImage decodeImageBounded(const QByteArray& bytes, int maxSide);

// `size` scaled so that its longer side is at most `maxSide`: each side is rounded half away
// from zero and held between 1 and `maxSide`. Unchanged when it already fits.
QSize boundedImageSize(QSize size, int maxSide);
