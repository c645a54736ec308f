#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QPushButton;

// The narrow layout's app bar: the brand as its title and, only when asked for, a leading back button.
class HomeAppBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 64;

    explicit HomeAppBar(QWidget* parent = nullptr);

    QPushButton* backButton() const { return back_; }
    void setBackVisible(bool on);

signals:
    void backClicked();

private:
    QPushButton* back_;
};

// One destination of the bottom navigation bar: the icon in its indicator, the label under it.
class HomeBottomBarItem : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr QRgb indicator = 0xFF71CBFF;

    HomeBottomBarItem(int index, const QString& label, QWidget* parent = nullptr);

    int index() const { return index_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool on);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int index_;
    bool selected_ = false;
};

// The narrow layout's bottom navigation bar with the six destinations.
class HomeBottomBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 80;

    explicit HomeBottomBar(const QStringList& labels, QWidget* parent = nullptr);

    void setSelected(int index);
    void setItemsEnabled(bool on);
    const QList<HomeBottomBarItem*>& items() const { return items_; }

signals:
    void selected(int index);

private:
    QList<HomeBottomBarItem*> items_;
};
