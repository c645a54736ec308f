#pragma once

#include "ui/shell/assets.h"

#include <QPixmap>
#include <QWidget>

// The icon of a home-screen destination (0 to 5): a picture for 0 to 4, three dots for 5 drawn
// in the widget's text colour.
class AppNavigationIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int edge = 32;
    static constexpr double outline = 1.5;  // px, see setOutlined

    explicit AppNavigationIcon(int index, QWidget* parent = nullptr);

    int index() const { return index_; }
    void setIndex(int index);
    // A light outline around the picture, for dark backgrounds: the pictures' own blues and darks
    // would otherwise run into a blue sidebar.
    void setOutlined(bool on);
    bool isOutlined() const { return outlined_; }

    // The picture's asset path, empty for the three dots.
    static QString assetFor(int index);
    // The icon for index in colour (used by the three dots only), for item views and buttons.
    static QIcon icon(int index, const QColor& colour);
    // The five pictures as paintEvent fits them, for Assets::prefetch.
    static QList<Assets::Picture> pictures(bool outlined);

    QSize sizeHint() const override { return QSize(edge, edge); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int index_;
    bool outlined_ = false;
};
