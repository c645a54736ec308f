#pragma once

#include "data/async/async_task.h"
#include "data/transfer/document_transfer.h"
#include "domain/library_organization.h"
#include "domain/skrib_document.h"
#include "ui/editor/editor_prompts.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LibraryRepository;

// The editor's state and operations, without widgets: the working copy of one deck, the busy
// flag, the category tree offered for filing, and saving, saving as a copy and leaving. The
// stored deck is never edited in place; nothing reaches the store before a save, except a
// category created on the spot.
//
// The cards live on the heap, one object each, so that a side's text field can stay bound to its
// side while cards are added, moved and removed around it.
class EditorController : public QObject {
    Q_OBJECT
public:
    // The category choice's value for "no category"; never written to the store.
    static inline const QString unfiled = QStringLiteral("__unfiled__");
    static constexpr double defaultFontSize = 24;
    static constexpr double minFontSize = 12;
    static constexpr double maxFontSize = 64;

    enum class Field { title, description, category, author, language };

    // `document` none for a new deck; `categoryId` the category to preselect.
    EditorController(LibraryRepository& repository, std::optional<SkribDocument> document,
                     std::optional<QString> categoryId, DocumentTransfer transfer, EditorPrompts& prompts,
                     QObject* parent = nullptr);
    ~EditorController() override;

    // The deck's own fields; its `cards` list stays empty (see cards()).
    const SkribDocument& deck() const { return deck_; }
    const QList<std::shared_ptr<SkribCard>>& cards() const { return cards_; }
    // The deck with its cards, as a save would write it.
    SkribDocument workingCopy() const;

    bool isDirty() const { return dirty_; }
    bool isBusy() const { return busy_; }
    bool allowsPop() const { return allowPop_; }
    // Whether the page may close without asking.
    bool mayClose() const { return allowPop_ || (!dirty_ && !busy_); }
    const LibraryOrganization& organization() const { return organization_; }
    bool isLoadingOrganization() const { return loadingOrganization_; }
    const QString& selectedCategoryId() const { return selectedCategoryId_; }
    std::optional<double> newFontSize(bool answer) const { return answer ? newAnswerFontSize_ : newQuestionFontSize_; }

    // The only way the page's data changes: runs `change`, then marks the working copy changed.
    void changed(const std::function<void()>& change);

    // ---- Deck details ----
    void setField(Field field, const QString& value);
    QString field(Field field) const;
    void selectCategory(const QString& id);
    void removeCover();
    AsyncTask<void> pickCover();
    AsyncTask<void> pickCoverFromCard();
    AsyncTask<void> pickCoverFromWeb();
    // level 0 an area, 1 a topic, 2 a subtopic.
    AsyncTask<void> createCategory(int level);
    // The categories a new one of that level may hang under.
    QList<FlatCategory> parentCandidates(int level) const;
    // The dialog's complaint about a name under a parent in `organization`, or none.
    static std::optional<QString> newCategoryError(const LibraryOrganization& organization,
                                                   const std::optional<QString>& parentId, const QString& name);
    QList<CardImage> cardImages() const;

    // ---- Cards ----
    static double effectiveSize(const CardSide& side) { return side.fontSize.value_or(defaultFontSize); }
    struct FontRow {
        double value = defaultFontSize;
        bool mixed = false;  // two or more sizes
    };
    FontRow fontRow(bool answer) const;
    void setAllFontSizes(bool answer, double size);
    void resetAllFontSizes();

    bool canAddCard() const { return !busy_ && cards_.size() < kMaxCards; }
    void addCard();
    int indexOf(const SkribCard* card) const;
    void moveCard(const SkribCard* card, int delta);
    // Asks first; the message names the position the card has now.
    AsyncTask<void> removeCard(const SkribCard* card);

    // The side's text with its bold spans, as its field gives them after an edit.
    void setSideText(SkribCard* card, bool answer, const QString& text, const BoldRanges& ranges);
    void setSideFontSize(SkribCard* card, bool answer, std::optional<double> size);
    void removeSideImage(SkribCard* card, bool answer);
    void removeSideAudio(SkribCard* card, bool answer);
    AsyncTask<void> pickSideImage(SkribCard* card, bool answer);
    AsyncTask<void> pickSideAudio(SkribCard* card, bool answer);
    AsyncTask<void> recordSideAudio(SkribCard* card, bool answer);
    AsyncTask<void> editSideAudio(SkribCard* card, bool answer);

    // ---- Saving and leaving ----
    AsyncTask<void> save();
    AsyncTask<void> saveAsCopy();
    // Asks before discarding unsaved changes.
    void leave();
    // The back arrow or the platform's back action: closes, asks, or (while busy) does nothing.
    void requestClose();
    // A refused close of the window: asks like leave(); runs `discarded` once the user chose to
    // discard. `discarded` may destroy the controller.
    AsyncTask<void> askDiscard(std::function<void()> discarded);

signals:
    // dirty, busy, allowPop, the tree's loading, the selected category.
    void stateChanged();
    void organizationChanged();
    void coverChanged();
    // Added, moved or removed cards.
    void cardsChanged();
    void sideChanged(const SkribCard* card, bool answer);
    // Font sizes of many sides at once, and the rows of the all-cards panel.
    void fontsChanged();

private:
    AsyncTask<void> loadOrganization();
    void setBusy(bool busy);
    void fail(const std::exception_ptr& error);
    bool holds(const SkribCard* card) const { return indexOf(card) >= 0; }
    CardSide& side(SkribCard* card, bool answer) const { return answer ? card->answer : card->question; }
    std::optional<QString> categoryToFile() const;
    void storeCover(const std::optional<CardSide>& cropped);
    AsyncTask<void> cropCover(CardSide picture);
    AsyncTask<void> pickSideMedia(SkribCard* card, bool answer, bool picture);
    void storeSideMedia(SkribCard* card, bool answer, const std::optional<CardSide>& media, bool image);
    void closed();

    LibraryRepository& repository_;
    DocumentTransfer transfer_;
    EditorPrompts& prompts_;
    const bool isNew_;
    SkribDocument deck_;
    QList<std::shared_ptr<SkribCard>> cards_;
    bool dirty_ = false;
    bool busy_ = false;
    bool allowPop_ = false;
    bool asking_ = false;
    LibraryOrganization organization_;
    QString selectedCategoryId_;
    bool loadingOrganization_ = true;
    std::optional<double> newQuestionFontSize_;
    std::optional<double> newAnswerFontSize_;
    // The copy a failed "save as copy" already wrote: a retry writes over it instead of adding one.
    std::optional<SkribDocument> writtenCopy_;
};
