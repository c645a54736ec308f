#pragma once

#include <QLayout>
#include <QList>

// A row of controls that wraps onto further lines when the width runs out: each line holds as many
// items at their preferred width as fit, one item per line when even that does not fit (it then gets
// the line's width). Lines sit at the start or, with Qt::AlignRight, at the end.
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 8, int verticalSpacing = 8);
    ~FlowLayout() override;

    // Where the lines sit across: Qt::AlignLeft (the default) or Qt::AlignRight.
    void setLineAlignment(Qt::Alignment alignment);

    // Puts a widget at `index` among the items (at the end when out of range).
    void insertWidget(int index, QWidget* widget);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (or only measures), giving the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int horizontalSpacing_;
    int verticalSpacing_;
    Qt::Alignment lineAlignment_ = Qt::AlignLeft;
};
