#pragma once

#include "ui/library/library_level.h"

#include <QWidget>

class AxolMascot;
class Home;
class LibraryActions;
class QVBoxLayout;

// The library destination: one level of the category tree with its path, its categories and the
// decks filed at it, and the buttons that add to it. Redrawn from the home screen's state.
class LibraryPage : public QWidget {
    Q_OBJECT
public:
    // The mascot is the destination's, placed under the path row.
    LibraryPage(Home& home, AxolMascot* mascot, QWidget* parent = nullptr);

    CategorySort categorySort() const { return sort_; }
    void setCategorySort(CategorySort sort);
    LibraryActions& actions() const { return *actions_; }

private:
    void scheduleRebuild();
    void rebuild();
    QWidget* pathRow();
    QWidget* body();

    Home& home_;
    LibraryActions* actions_;
    CategorySort sort_ = CategorySort::Newest;
    QVBoxLayout* column_;
    QWidget* path_ = nullptr;
    QWidget* body_ = nullptr;
    bool rebuildPending_ = false;
};
