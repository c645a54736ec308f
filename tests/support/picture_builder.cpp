/*
 * Makes test pictures in two ways: QImages drawn from a seed or a formula and encoded by Qt, and
 * files put together byte by byte where Qt offers no way to write them. The crafted files rest on
 * two chunk writers, one for PNG with big-endian numbers and a checksum, one for RIFF with
 * little-endian numbers and padding. decoded reads bytes back into pixels for comparison.
 */
#include "support/picture_builder.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>
#include <QtEndian>

#include <zlib.h>

#include <stdexcept>

namespace pictures {

namespace {

void appendBe32(QByteArray& out, quint32 v) {
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}
// Writes the low `bytes` bytes, lowest first: 300 in three bytes is 2C 01 00.
void appendLe(QByteArray& out, quint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

// The length counts the data alone, while the checksum covers the type and the data, so the two
// are joined before it is taken.
QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray out;
    appendBe32(out, quint32(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    out += body;
    appendBe32(out, quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    return out;
}

QByteArray riffChunk(const char* fourcc, const QByteArray& data) {
    QByteArray out(fourcc, 4);
    appendLe(out, quint32(data.size()), 4);
    out += data;
    // RIFF chunks start at even offsets. The padding byte is not counted in the size: 5 bytes of
    // data give a size of 5 and a chunk of 14 bytes.
    if (data.size() % 2) out.append('\0');
    return out;
}

}  // namespace

QImage noise(int width, int height, quint32 seed, bool alpha) {
    QImage image(width, height, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        random.fillRange(line, width);
        // The random words fill the fourth byte too, and RGBX8888 requires it to be 255.
        if (!alpha)
            for (int x = 0; x < width; ++x) reinterpret_cast<uchar*>(line + x)[3] = 255;
    }
    return image;
}

QImage gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The division keeps both channels below 255: at width 4 the last column has red 3 * 255 /
        // 4 = 191.
        for (int x = 0; x < width; ++x) line[x] = qRgb(x * 255 / width, y * 255 / height, 128);
    }
    return image;
}

QImage filled(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QByteArray encoded(const QImage& image, const char* format, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality)) throw std::runtime_error("cannot encode test picture");
    return out;
}

QByteArray pngHeaderOnly(int width, int height) {
    QByteArray ihdr;
    appendBe32(ihdr, quint32(width));
    appendBe32(ihdr, quint32(height));
    ihdr.append("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
    QByteArray idat;
    // compressBound gives the largest size the stream can have; compress then puts the real size
    // in the same variable, and the array is cut to it. The stream and the checksums are valid,
    // but 16 bytes are far too few for a picture of ordinary size.
    uLongf size = compressBound(16);
    idat.resize(qsizetype(size));
    const Bytef zeros[16] = {};
    compress(reinterpret_cast<Bytef*>(idat.data()), &size, zeros, sizeof zeros);
    idat.resize(qsizetype(size));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", idat) +
           pngChunk("IEND", {});
}

QByteArray withPngPadding(const QByteArray& png, int size) {
    // The IHDR chunk takes 25 bytes: length 4, type 4, data 13, checksum 4. The new chunk adds 20
    // bytes besides the padding, so a size of 1000 makes the file 1020 bytes longer.
    const qsizetype afterHeader = 8 + 25;  // signature, IHDR chunk
    return png.left(afterHeader) + pngChunk("tEXt", QByteArray("Comment\0", 8) + QByteArray(size, 'x')) +
           png.mid(afterHeader);
}

QImage blackAndWhite(int width, int height, quint32 seed) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = random.bounded(2u) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    return image;
}

QByteArray withExifOrientation(const QByteArray& jpeg, int orientation) {
    // "MM" makes the numbers big-endian, and the last four bytes say that the first directory
    // starts at offset 8, right after this header.
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff.append("\0\x01", 2);                          // one entry
    tiff.append("\x01\x12\0\x03\0\0\0\x01", 8);        // Orientation, SHORT, count 1
    // A SHORT sits at the front of the four-byte value field, so two zero bytes follow it.
    tiff.append(char(0)).append(char(orientation)).append(2, '\0');
    tiff.append(4, '\0');                              // no next directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // The segment length counts its own two bytes but not the marker: the payload is 32 bytes, so
    // 34 is written.
    segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF));
    segment += payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// The list must not be empty, since the canvas takes its size from the first frame. Widths and
// heights are stored less one: 40 becomes 39.
QByteArray animatedWebp(const QList<QImage>& frames) {
    const QSize canvas = frames.first().size();
    QByteArray vp8x;
    vp8x.append(char(0x02)).append(3, '\0');  // animation
    appendLe(vp8x, quint32(canvas.width() - 1), 3);
    appendLe(vp8x, quint32(canvas.height() - 1), 3);
    QByteArray anim;
    appendLe(anim, 0xFFFFFFFF, 4);  // background
    appendLe(anim, 0, 2);           // loop for ever
    QByteArray body = riffChunk("VP8X", vp8x) + riffChunk("ANIM", anim);
    for (const QImage& frame : frames) {
        // The frame's own file header is cut off and its image chunk, header included, goes inside
        // the ANMF chunk.
        const QByteArray single = encoded(frame.convertToFormat(QImage::Format_RGB32), "WEBP", 100);
        // A simple file: "RIFF" size "WEBP" followed by one VP8 or VP8L chunk.
        const QByteArray bitstream = single.mid(12);
        if (!bitstream.startsWith("VP8")) throw std::runtime_error("unexpected WebP layout");
        QByteArray anmf;
        appendLe(anmf, 0, 3);
        appendLe(anmf, 0, 3);
        appendLe(anmf, quint32(frame.width() - 1), 3);
        appendLe(anmf, quint32(frame.height() - 1), 3);
        appendLe(anmf, 100, 3);  // milliseconds
        anmf.append(char(0x02));  // no blending
        anmf += bitstream;
        body += riffChunk("ANMF", anmf);
    }
    QByteArray file("RIFF", 4);
    // The size counts "WEBP" and the chunks, not the eight bytes before them.
    appendLe(file, quint32(body.size() + 4), 4);
    return file + "WEBP" + body;
}

QImage decoded(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Off by default in QImageReader; without it the EXIF orientation would be ignored.
    reader.setAutoTransform(true);
    return reader.read();
}

}  // namespace pictures
