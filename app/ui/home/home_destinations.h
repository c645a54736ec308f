#pragma once

#include "domain/mascot_selection.h"

#include <QList>
#include <QObject>

#include <functional>

class AxolMascot;
class QScrollArea;
class QWidget;

// The six destinations of the home screen, by number. Each scrolls vertically with its own scroll
// position, so it keeps its place while the user moves between destinations. Their contents come
// from the actions; a destination without one shows its heading and its page mascot.
class HomeDestinations : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(QScrollArea*)> aiPage;  // destination 4: puts the AI page into its scroll area
        std::function<QWidget*(AxolMascot* mascot)> libraryPage;  // destination 2, with its mascot
        // Fills a destination's page itself; false leaves it to the heading and the mascot.
        std::function<bool(int index, QScrollArea* page)> dashboard;
    };

    HomeDestinations(const MascotSelection& mascots, Actions actions, QObject* parent = nullptr);

    // The pages, to be placed by the content area (which takes them over). Each is filled when it
    // is first shown (build), so the home screen's first frame does not wait for the others.
    const QList<QWidget*>& pages() const { return pages_; }
    void build(int index);
    bool isBuilt(int index) const;
    // The scroll position of destination i.
    QScrollArea* scroll(int index) const { return scrolls_.value(index); }
    // Null until the destination is built.
    AxolMascot* mascot(int index) const { return mascots_.value(index); }

    // Sizes the page mascots for the window's width and the content area's height.
    void resize(double windowWidth, double contentHeight);

    static QString label(int index);
    static QStringList labels();

private:
    double mascotHeight(int index) const;

    MascotSelection mascotSelection_;
    Actions actions_;
    double windowWidth_ = 0;
    double contentHeight_ = 0;
    QList<QWidget*> pages_;
    QList<QScrollArea*> scrolls_;
    QList<AxolMascot*> mascots_;
};
