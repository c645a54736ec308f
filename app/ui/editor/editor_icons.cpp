/*
 * Turns an icon's name and colour into a QIcon. The name selects an SVG path, which is wrapped in
 * a small SVG document, rendered at several pixel sizes and kept in a cache that lives as long as
 * the program. A new icon needs only a new entry in the outline table.
 */
#include "ui/editor/editor_icons.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {

// Outlines of 24 × 24 icons, stroked in the icon's colour.
const QHash<QString, const char*>& outlines() {
    // Each "M" or "m" starts a new stroke. Circles are two half arcs: in "cut", "M6 6m-3 0" goes
    // to (3,6), then arcs of radius 3 run 6 right and 6 back, around (6,6). The globe's single arc
    // stops 0.01 beside its start and "z" closes it, because SVG leaves out an arc whose ends
    // coincide.
    static const QHash<QString, const char*> shapes = {
        {QStringLiteral("save"), "M5 3h11l3 3v15H5z M8 3v6h8V3 M8 21v-7h8v7"},
        {QStringLiteral("copy"), "M8 8h12v12H8z M4 16V4h12"},
        {QStringLiteral("add"), "M12 5v14 M5 12h14"},
        {QStringLiteral("up"), "M12 19V5 M6 11l6-6 6 6"},
        {QStringLiteral("down"), "M12 5v14 M6 13l6 6 6-6"},
        {QStringLiteral("delete"), "M4 7h16 M9 7V4h6v3 M6 7l1 14h10l1-14 M10 11v6 M14 11v6"},
        {QStringLiteral("mic"), "M9 5a3 3 0 0 1 6 0v6a3 3 0 0 1-6 0z M5 11a7 7 0 0 0 14 0 M12 18v3"},
        {QStringLiteral("cut"),
         "M6 6m-3 0a3 3 0 1 0 6 0a3 3 0 1 0-6 0 M6 18m-3 0a3 3 0 1 0 6 0a3 3 0 1 0-6 0 M8.5 7.5L20 18 M8.5 16.5L20 6"},
        {QStringLiteral("close"), "M6 6l12 12 M18 6L6 18"},
        {QStringLiteral("audio_file"), "M6 2h8l4 4v16H6z M14 2v4h4 M11 17a2 2 0 1 1-2-2h2V10h3"},
        {QStringLiteral("add_photo"), "M3 6h10 M3 6v14h16v-9 M3 17l5-5 4 4 3-3 4 4 M18 3v6 M15 6h6"},
        {QStringLiteral("image"),
         "M3 4h18v16H3z M3 16l5-5 5 5 3-3 5 5 M15 8m-1.5 0a1.5 1.5 0 1 0 3 0a1.5 1.5 0 1 0-3 0"},
        {QStringLiteral("library"), "M7 3h14v14H7z M3 7v14h14 M7 13l4-4 3 3 2-2 5 5"},
        {QStringLiteral("globe"), "M12 3a9 9 0 1 0 0.01 0z M3 12h18 M12 3c-4 4-4 14 0 18 M12 3c4 4 4 14 0 18"},
        {QStringLiteral("new_folder"), "M3 6h6l2 2h10v11H3z M12 11v6 M9 14h6"},
        {QStringLiteral("back"), "M20 12H4 M10 6l-6 6 6 6"},
    };
    return shapes;
}

QPixmap draw(const char* path, const QColor& colour, int edge) {
    // HexRgb drops the alpha, so it travels separately as the stroke's opacity: alpha 128 becomes
    // about 0.5.
    const QByteArray svg = QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path d=\"") +
                           path + "\" fill=\"none\" stroke=\"" + colour.name(QColor::HexRgb).toLatin1() +
                           "\" stroke-opacity=\"" + QByteArray::number(colour.alphaF()) +
                           "\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/></svg>";
    QPixmap pixmap(edge, edge);
    // A new pixmap's content is undefined, and the outline covers only part of it.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    QPainter painter(&pixmap);
    // The view box is scaled to the whole pixmap, strokes included: at an edge of 48 the width of
    // 2 becomes 4 pixels.
    renderer.render(&painter);
    return pixmap;
}

}  // namespace

namespace editor_icons {

QIcon icon(const QString& name, const QColor& colour) {
    // Every panel shows the same few icons: draw each once (UI thread only).
    static QHash<QString, QIcon> drawn;
    // The colour is part of the key, alpha included, so "save" in opaque red is kept as
    // "save/#ffff0000", apart from its other colours.
    const QString key = name + QLatin1Char('/') + colour.name(QColor::HexArgb);
    if (const auto cached = drawn.constFind(key); cached != drawn.constEnd()) return *cached;
    const auto found = outlines().constFind(name);
    // An unknown name gives a null icon and is not cached.
    if (found == outlines().constEnd()) return {};
    QIcon icon;
    // Several sizes let QIcon choose a pixmap near the size asked for rather than stretch a small
    // one.
    for (int edge : {18, 24, 36, 48}) icon.addPixmap(draw(*found, colour, edge));
    drawn.insert(key, icon);
    return icon;
}

}  // namespace editor_icons
