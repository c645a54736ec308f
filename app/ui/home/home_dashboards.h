#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class DeckBrowserState;
class DeckSizeCache;
class Home;
class HomeDeckActions;
class HeroOverlay;
class QScrollArea;
class QWidget;

// The four dashboards of the home screen: home (0), learning (1), progress (3) and more (5). They
// keep no state of their own: each is built from the home screen's library when it is shown and
// again after every change of it, keeping its page's scroll position. The deck browsers' view
// choices, scroll positions and size cache live here, as long as the home screen.
class HomeDashboards : public QObject {
    Q_OBJECT
public:
    explicit HomeDashboards(Home& home);
    ~HomeDashboards() override;

    static bool isDashboard(int index) { return index == 0 || index == 1 || index == 3 || index == 5; }

    // Fills a dashboard's page when it is about to be shown and its content is out of date.
    void prepare(int index, QScrollArea* page);

    DeckBrowserState& browserState() const { return *browserState_; }
    DeckSizeCache& sizes() const { return *sizes_; }
    HomeDeckActions& deckActions() const { return *deckActions_; }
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
    DeckBrowserState* browserState_;
    DeckSizeCache* sizes_;
    HomeDeckActions* deckActions_;
    bool upToDate_[6] = {};
    QPointer<QScrollArea> pages_[6];
    QPointer<HeroOverlay> hero_;
    const void* sizedLibrary_ = nullptr;
    QList<QPointer<QWidget>> mascots_;
};
