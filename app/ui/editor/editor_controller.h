#pragma once

#include "data/async/async_task.h"
#include "data/transfer/document_transfer.h"
#include "domain/skrib_document.h"
#include "ui/editor/editor_prompts.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class EditorCategories;
class EditorCover;
class EditorSideMedia;
class LibraryRepository;

// The editor's state and operations, without widgets: the working copy of one deck, the busy
// flag, and saving, saving as a copy and leaving. The category tree, the cover and the media of
// the sides are parts of their own (categories(), cover(), sideMedia()) that change the working
// copy through this controller. The stored deck is never edited in place; nothing reaches the
// store before a save, except a category created on the spot.
//
// The cards live on the heap, one object each, so that a side's text field can stay bound to its
// side while cards are added, moved and removed around it. They are handed out read only: every
// change goes through a method here, which marks the working copy changed.
//
// An existing deck's cards are copied on a worker while the page makes its first widgets, which
// need only the deck's own fields: whatever reads or changes the cards first waits for that copy
// (by then it is normally done).
class EditorController : public QObject {
    Q_OBJECT
public:
    static constexpr double defaultFontSize = 24;
    static constexpr double minFontSize = 12;
    static constexpr double maxFontSize = 64;

    enum class Field { title, description, category, author, language };

    // `document` none for a new deck; `categoryId` the category to preselect.
    EditorController(LibraryRepository& repository, std::optional<SkribDocument> document,
                     std::optional<QString> categoryId, DocumentTransfer transfer, EditorPrompts& prompts,
                     QObject* parent = nullptr);
    ~EditorController() override;

    EditorCategories& categories() const { return *categories_; }
    EditorCover& cover() const { return *cover_; }
    EditorSideMedia& sideMedia() const { return *sideMedia_; }

    // The deck's own fields; its `cards` list stays empty (see cards()).
    const SkribDocument& deck() const { return deck_; }
    QList<std::shared_ptr<const SkribCard>> cards() const {
        const auto& all = settledCards();
        return QList<std::shared_ptr<const SkribCard>>(all.cbegin(), all.cend());
    }
    qsizetype cardCount() const { return settledCards().size(); }
    // The deck with its cards, as a save would write it.
    SkribDocument workingCopy() const;

    bool isDirty() const { return dirty_; }
    bool isBusy() const { return busy_; }
    bool allowsPop() const { return allowPop_; }
    // Whether the page may close without asking.
    bool mayClose() const { return allowPop_ || (!dirty_ && !busy_); }
    std::optional<double> newFontSize(bool answer) const { return answer ? newAnswerFontSize_ : newQuestionFontSize_; }

    // ---- Deck details ----
    void setField(Field field, const QString& value);
    QString field(Field field) const;

    // ---- Cards ----
    static double effectiveSize(const CardSide& side) { return side.fontSize.value_or(defaultFontSize); }
    struct FontRow {
        double value = defaultFontSize;
        bool mixed = false;  // two or more sizes
    };
    FontRow fontRow(bool answer) const;
    void setAllFontSizes(bool answer, double size);
    void resetAllFontSizes();

    bool canAddCard() const { return !busy_ && cardCount() < kMaxCards; }
    void addCard();
    int indexOf(const SkribCard* card) const;
    bool holds(const SkribCard* card) const { return indexOf(card) >= 0; }
    void moveCard(const SkribCard* card, int delta);
    // Asks first; the message names the position the card has now.
    AsyncTask<void> removeCard(const SkribCard* card);

    // The side's text with its bold spans, as its field gives them after an edit.
    void setSideText(const SkribCard* card, bool answer, const QString& text, const BoldRanges& ranges);
    void setSideFontSize(const SkribCard* card, bool answer, std::optional<double> size);
    void removeSideImage(const SkribCard* card, bool answer);
    void removeSideAudio(const SkribCard* card, bool answer);

    // ---- Saving and leaving ----
    // A failure ends the busy state and is shown.
    QFuture<void> save();
    QFuture<void> saveAsCopy();
    // Asks before discarding unsaved changes.
    void leave();
    // The back arrow or the platform's back action: closes, asks, or (while busy) does nothing.
    void requestClose();
    // A refused close of the window: asks like leave(); runs `discarded` once the user chose to
    // discard. `discarded` may destroy the controller.
    AsyncTask<void> askDiscard(std::function<void()> discarded);

signals:
    // dirty, busy, allowPop.
    void stateChanged();
    void coverChanged();
    // Added, moved or removed cards.
    void cardsChanged();
    void sideChanged(const SkribCard* card, bool answer);
    // Font sizes of many sides at once, and the rows of the all-cards panel.
    void fontsChanged();

private:
    // The parts change the working copy and run their steps through these.
    friend class EditorCategories;
    friend class EditorCover;
    friend class EditorSideMedia;

    // Runs `change`, then marks the working copy changed.
    void changed(const std::function<void()>& change);
    void setBusy(bool busy);
    void fail(const std::exception_ptr& error);
    // Hands the step's failure to fail(); gives the step.
    QFuture<void> reported(const QFuture<void>& step);
    // A write the store dropped unfinished.
    void dropped();
    // The side's picture (or clip, with `image` false) becomes the one `media` holds.
    void setSideMedia(const SkribCard* card, bool answer, const CardSide& media, bool image);
    void setCoverImage(const SharedBytes& image, const std::optional<QString>& mime);
    // The working copy's cards, once the worker's copy of them has come.
    QList<std::shared_ptr<SkribCard>>& settledCards() const;
    // The card itself, to change; null when the deck no longer holds it.
    SkribCard* editable(const SkribCard* card) const;
    static CardSide& side(SkribCard& card, bool answer) { return answer ? card.answer : card.question; }
    void closed();
    AsyncTask<void> write();
    AsyncTask<void> writeCopy();

    LibraryRepository& repository_;
    DocumentTransfer transfer_;
    EditorPrompts& prompts_;
    const bool isNew_;
    SkribDocument deck_;
    // What the worker gives: the cards, and the cover as the copy of the whole deck has it (one
    // buffer with a card's equal picture).
    struct CopiedCards {
        QList<std::shared_ptr<SkribCard>> cards;
        SharedBytes thumbnail;
    };
    QFuture<CopiedCards> copying_;
    SharedBytes::Weak fieldsThumbnail_;
    bool copied_ = true;
    QList<std::shared_ptr<SkribCard>> cards_;
    bool dirty_ = false;
    bool busy_ = false;
    bool allowPop_ = false;
    bool asking_ = false;
    std::optional<double> newQuestionFontSize_;
    std::optional<double> newAnswerFontSize_;
    // The copy a failed "save as copy" already wrote: a retry writes over it instead of adding one.
    std::optional<SkribDocument> writtenCopy_;
    // Last, so that they go (and their steps stop) before the state they change.
    std::unique_ptr<EditorCategories> categories_;
    std::unique_ptr<EditorCover> cover_;
    std::unique_ptr<EditorSideMedia> sideMedia_;
};
