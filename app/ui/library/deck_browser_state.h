#pragma once

#include "ui/library/deck_grid.h"

#include <QObject>

// The scroll position of one deck browser's viewport. It outlives the viewports shown with it, so a
// rebuilt browser opens where the last one was.
class DeckScrollPosition : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    int offset() const { return offset_; }
    // From the viewport, as the user scrolls.
    void remember(int offset) { offset_ = offset; }
    // Moves every viewport attached to it, at once.
    void jumpTo(int offset) {
        offset_ = offset;
        emit jumped(offset);
    }

signals:
    void jumped(int offset);

private:
    int offset_ = 0;
};

// The view choices of the home screen's deck browsers, shared by the home and learning
// destinations, and their two scroll positions. Kept only while the home screen exists.
class DeckBrowserState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    DeckViewMode mode() const { return mode_; }
    DeckSort sort() const { return sort_; }
    DeckScrollPosition& homeScroll() { return home_; }
    DeckScrollPosition& learnScroll() { return learn_; }

    // A new mode puts both viewports back at their top (after the rebuild).
    void changeView(DeckViewMode mode) {
        mode_ = mode;
        home_.remember(0);
        learn_.remember(0);
        emit changed();
        home_.jumpTo(0);
        learn_.jumpTo(0);
    }
    // A new order leaves the viewports where they are.
    void changeSort(DeckSort sort) {
        sort_ = sort;
        emit changed();
    }

signals:
    void changed();

private:
    DeckViewMode mode_ = DeckViewMode::standard;
    DeckSort sort_ = DeckSort::created;
    DeckScrollPosition home_;
    DeckScrollPosition learn_;
};
