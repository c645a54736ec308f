#pragma once

#include <QImage>

class QWidget;

// What the display shows in a window before its first paint. X leaves a new window's content
// undefined (black on most servers) until the toolkit's first paint reaches the screen, which
// takes a visible moment after the window maps. Giving the server the first frame as the
// window's background makes the window appear with it at once.
namespace window_background {

// The server paints `frame` (in device pixels, the window's size) wherever the window has not
// been painted yet. Only on X; false elsewhere or when the frame does not fit the window.
bool setFrame(QWidget* window, const QImage& frame);

// Back to one colour once the window paints itself, so that areas a resize uncovers do not
// show the old frame.
void setColour(QWidget* window, QRgb colour);

}  // namespace window_background
