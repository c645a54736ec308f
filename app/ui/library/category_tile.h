#pragma once

#include "domain/library_category.h"

#include <QFrame>

#include <functional>

class QMenu;
class QToolButton;

// One category of a library level: its cover (or a folder), name, counts and the menu of its
// actions. A click elsewhere on the tile opens the category; so do Enter and Space when the tile
// has the focus, a Tab stop before its menu.
class CategoryTile : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> open, share, rename, move, remove;
    };
    CategoryTile(const LibraryCategory& category, qsizetype subcategories, qsizetype decks, Actions actions,
                 QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    QMenu* menu() const { return menu_; }
    // Runs the menu entry with that value ("share", "rename", "move", "delete").
    bool trigger(const QString& value);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Actions actions_;
    QString title_;
    QString subtitle_;
    QMenu* menu_;
    QToolButton* more_;
};
