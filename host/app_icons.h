#pragma once

#include <QByteArray>
#include <QIcon>

// The host's own pictures: the program and window icon (the brand mark of the screens) and
// the icons of the two file types, drawn here as SVG.
namespace app_icons {

// The brand mark as the screens show it (PNG).
QByteArray brandMarkPng();
QByteArray programSvg();
QByteArray documentSvg();
QByteArray packSvg();

// The program icon rendered at the usual window icon sizes.
QIcon programIcon();

}  // namespace app_icons
