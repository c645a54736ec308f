#pragma once

#include "ui/library/library_level.h"

#include <QWidget>

class AxolMascot;
class DocumentTransfer;
class HomeController;
class HomeDeckActions;
class HomePages;
class LibraryActions;
class LibraryRepository;
class QVBoxLayout;
class WindowsIntegration;

// The library destination: one level of the category tree with its path, its categories and the
// decks filed at it, and the buttons that add to it. Redrawn from the home screen's state.
class LibraryPage : public QWidget {
    Q_OBJECT
public:
    // What the page works with; none of it is owned, all of it outlives the page.
    struct Context {
        HomeController& controller;
        LibraryRepository& repository;
        DocumentTransfer& transfer;
        WindowsIntegration& integration;
        HomePages& pages;
        QWidget& home;  // the home page: the dialogs and message bars show over it, the deck preview covers it
    };

    // The mascot is the destination's, placed under the path row.
    LibraryPage(const Context& context, AxolMascot* mascot, QWidget* parent = nullptr);

    CategorySort categorySort() const { return sort_; }
    void setCategorySort(CategorySort sort);
    LibraryActions& actions() const { return *actions_; }
    HomeDeckActions& deckActions() const { return *deckActions_; }

private:
    void scheduleRebuild();
    void rebuild();
    QWidget* pathRow();
    QWidget* body();

    HomeController& controller_;
    HomePages& pages_;
    LibraryActions* actions_;
    HomeDeckActions* deckActions_;
    CategorySort sort_ = CategorySort::Newest;
    QVBoxLayout* column_;
    QWidget* path_ = nullptr;
    QWidget* body_ = nullptr;
    bool rebuildPending_ = false;
};
