#pragma once

#include "domain/library_organization.h"
#include "domain/skrib_document.h"
#include "domain/study_session.h"
#include "ui/library/deck_cards.h"
#include "ui/library/deck_grid.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class DeckBrowserState;
class DeckScrollPosition;
class DeckSizeCache;
class DeckViewport;
class QButtonGroup;
class QComboBox;
class QGridLayout;
class QPushButton;

// What a deck browser lists: every deck of the library with its saved session and filing.
struct DeckLibrary {
    QList<SkribDocument> documents;  // the store's order
    QHash<QString, StudySession> sessions;
    LibraryOrganization organization;
};

// The home screen's block of deck cards: the view-mode control (and, in details mode, the sort
// drop-down) over a viewport of at most two rows that scrolls inside its fixed height. Its elements
// are named after the browser ("home-deck-view", "home-deck-sort", "home-deck-scroll"), so two
// browsers never share element state.
class DeckBrowser : public QWidget {
    Q_OBJECT
public:
    DeckBrowser(const QString& name, DeckLibrary library, DeckBrowserState& state, DeckScrollPosition& position,
                DeckSizeCache& sizes, DeckCardActions actions, double textScale, QWidget* parent = nullptr);

    QString name() const { return name_; }
    DeckViewport* viewport() const { return viewport_; }
    QComboBox* sortBox() const { return sort_; }
    QPushButton* modeButton(DeckViewMode mode) const;

    // Labels of a details card.
    DeckDetails detailsOf(const SkribDocument& deck) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void placeControls();
    QWidget* buildCard(int index, double width, QWidget* parent);

    QString name_;
    DeckLibrary library_;
    DeckBrowserState& state_;
    QPointer<DeckScrollPosition> position_;
    DeckSizeCache& sizes_;
    DeckCardActions actions_;
    bool largeText_;
    QList<SkribDocument> sorted_;

    QWidget* controls_;
    QGridLayout* controlGrid_;
    QWidget* modes_;
    QButtonGroup* modeGroup_;
    QComboBox* sort_;
    DeckViewport* viewport_ = nullptr;
    bool wrapped_ = false;
    int builtWidth_ = -1;
};

// The panel shown instead of a browser while the library holds no deck; its button asks for a new deck.
QWidget* emptyDecksPanel(const std::function<void()>& createDeck, QWidget* parent = nullptr);
