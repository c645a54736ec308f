#pragma once

#include <QByteArray>
#include <QIcon>

// The host's own pictures, drawn here as SVG: the program and window icon and the icons
// of the two file types.
namespace app_icons {

QByteArray programSvg();
QByteArray documentSvg();
QByteArray packSvg();

// The program icon rendered at the usual window icon sizes.
QIcon programIcon();

}  // namespace app_icons
