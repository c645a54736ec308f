#pragma once

#include "ui/home/destination.h"

#include <QList>
#include <QObject>
#include <QPointer>

class DeckActions;
class DeckBrowserState;
class DeckSizeCache;
class Home;
class HeroOverlay;
class LibraryState;
class QScrollArea;
class QWidget;

// The four dashboards of the home screen: home (0), learning (1), progress (3) and more (5). They
// keep no state of their own: each is built from the home screen's library when it is shown and
// again after every change of it, keeping its page's scroll position. The deck browsers' view
// choices, scroll positions and size cache live here, as long as the home screen.
class HomeDashboards : public QObject {
    Q_OBJECT
public:
    // The library is not owned and outlives the dashboards; the deck actions are the home page's.
    HomeDashboards(Home& home, const LibraryState& library, DeckActions& deckActions);
    ~HomeDashboards() override;

    static bool isDashboard(int index) {
        const auto d = Destination(index);
        return d == Destination::Home || d == Destination::Learning || d == Destination::Progress ||
               d == Destination::More;
    }

    // Fills a dashboard's page when it is about to be shown and its content is out of date.
    void prepare(int index, QScrollArea* page);

    DeckBrowserState& browserState() const { return *browserState_; }
    DeckSizeCache& sizes() const { return *sizes_; }
    DeckActions& deckActions() const { return deckActions_; }
    // The home destination's hero over its list, when built.
    HeroOverlay* hero() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void libraryChanged();
    void invalidate();
    void fill(int index, QScrollArea* page);
    double textScale() const;

    QWidget* homeView(QScrollArea* page);
    QWidget* learnView();
    QWidget* progressView();
    QWidget* moreView();
    QWidget* deckBrowser(int index);
    QWidget* mascot(int index, QWidget* parent);

    Home& home_;
    const LibraryState& library_;
    DeckBrowserState* browserState_;
    DeckSizeCache* sizes_;
    DeckActions& deckActions_;
    bool upToDate_[6] = {};
    QPointer<QScrollArea> pages_[6];
    QPointer<HeroOverlay> hero_;
    const void* sizedLibrary_ = nullptr;
    QList<QPointer<QWidget>> mascots_;
};
