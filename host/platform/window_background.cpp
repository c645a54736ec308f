/*
 * Sets what the X server paints behind a Qt window: a picture or a plain colour. Both go to the
 * window's X attributes over Qt's own xcb connection, so without X11 nothing is changed. A picture
 * is first uploaded to a pixmap on the server and then named as the background; the closing flush
 * sends the queued requests.
 */
#include "platform/window_background.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>

namespace {

xcb_connection_t* connection() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

namespace window_background {

bool setFrame(QWidget* window, const QImage& frame) {
    xcb_connection_t* c = connection();
    if (!c || !window || frame.isNull()) return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    if (!geometry) return false;
    const int depth = geometry->depth;
    const QSize size(geometry->width, geometry->height);
    free(geometry);
    // 24- and 32-bit windows take 32-bit pixels in the order QImage keeps them on this machine.
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Another size is refused because nothing here scales, and the server would tile a smaller
    // pixmap.
    if ((depth != 24 && depth != 32) || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || frame.size() != size)
        return false;
    bool fourBytes = false;
    // A depth of 24 does not say how many bytes a pixel takes; the server's format list does.
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth) fourBytes = it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    if (!fourBytes) return false;
    const QImage pixels =
        frame.convertToFormat(depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);

    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, uint8_t(depth), pixmap, id, uint16_t(size.width()), uint16_t(size.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // In bands that fit the largest request the server takes (its length counts 4-byte units).
    const qsizetype rowBytes = pixels.bytesPerLine();
    // Leaves 64 bytes for the request's own fields. A limit of 65,535 units leaves 262,076 bytes;
    // a row of 1920 pixels takes 7,680, so a band holds 34 rows.
    const qsizetype maxBytes = qsizetype(xcb_get_maximum_request_length(c)) * 4 - 64;
    const int rowsPerBand = int(std::max<qsizetype>(1, maxBytes / rowBytes));
    for (int y = 0; y < size.height(); y += rowsPerBand) {
        const int rows = std::min(rowsPerBand, size.height() - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(size.width()), uint16_t(rows), 0, int16_t(y),
                      0, uint8_t(depth), uint32_t(rowBytes * rows), pixels.constScanLine(y));
    }
    const uint32_t background = pixmap;
    xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXMAP, &background);
    // The window holds the pixmap now.
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
    return true;
}

void setColour(QWidget* window, QRgb colour) {
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    // Fills the top byte, so 0x00336699 becomes 0xFF336699, opaque where a 32-bit window reads
    // alpha there.
    const uint32_t pixel = 0xFF000000u | (colour & 0xFFFFFFu);
    // This also replaces a pixmap that setFrame put there.
    xcb_change_window_attributes(c, static_cast<xcb_window_t>(window->winId()), XCB_CW_BACK_PIXEL, &pixel);
    xcb_flush(c);
}

}  // namespace window_background
