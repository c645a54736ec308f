#pragma once

#include "ui/shell/theme.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>

class QScrollArea;
class QWheelEvent;

// One destination entry: the destination's icon and label on a rounded, optionally marked background.
class HomeNavigationEntry : public QAbstractButton {
    Q_OBJECT
public:
    HomeNavigationEntry(int index, const QString& label, QWidget* parent = nullptr);

    int index() const { return index_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool on);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int index_;
    bool selected_ = false;
};

// The wide layout's sidebar on the primary colour: the brand, the line under it, the six entries in a
// list that scrolls when the window is too low, 190 px of space, and the leaf over its foot. Wheel
// events over it scroll the shown destination, unless its own list can scroll.
class HomeSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 224;
    static constexpr QRgb background = Theme::seed;
    static constexpr QRgb selectedBackground = 0x33FFFFFF;
    static constexpr int footSpace = 190;
    static inline const QString leafAsset = QStringLiteral("assets/images/sidebar_sunlit_leaf.png");

    HomeSidebar(const QStringList& labels, std::function<void(QWheelEvent*)> forwardWheel, QWidget* parent = nullptr);

    void setSelected(int index);
    void setEntriesEnabled(bool on);
    const QList<HomeNavigationEntry*>& entries() const { return entries_; }
    // Where the leaf is drawn, in the sidebar's coordinates.
    QRect leafRect() const;

signals:
    void selected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(QWheelEvent*)> forwardWheel_;
    QList<HomeNavigationEntry*> entries_;
    QScrollArea* list_;
    QWidget* leaf_;
};
