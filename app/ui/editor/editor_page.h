#pragma once

#include "data/transfer/document_transfer.h"
#include "domain/skrib_document.h"
#include "ui/editor/editor_prompts.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AllFontsPanel;
class BusySpinner;
class DeckDetailsSection;
class EditorController;
class LazyCardList;
class LibraryRepository;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The full page that edits one deck (or a new one) on its working copy: the app bar with
// "Spremi", the deck's details, the cards, and the save buttons at the foot. The page only shows
// its controller and answers its questions with dialogs. It also guards the window: closing it
// with unsaved changes asks first, as leaving the page does.
class EditorPage : public QWidget, private EditorPrompts {
    Q_OBJECT
public:
    EditorPage(LibraryRepository& repository, std::optional<SkribDocument> document, std::optional<QString> categoryId,
               DocumentTransfer transfer, QWidget* parent = nullptr);
    ~EditorPage() override;

    EditorController& controller() const { return *controller_; }

    // The app bar's back arrow and the platform's back action.
    void requestBack();

    QString title() const;
    QPushButton* backButton() const { return back_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* saveCardsButton() const { return saveCards_; }
    QPushButton* saveCopyButton() const { return saveCopy_; }
    QPushButton* addCardButton() const { return addCard_; }
    QLabel* cardsHeading() const { return cardsHeading_; }
    QLabel* studyNote() const { return studyNote_; }
    DeckDetailsSection* details() const { return details_; }
    AllFontsPanel* allFonts() const { return allFonts_; }
    LazyCardList* cardList() const { return cards_; }
    QScrollArea* scrollArea() const { return scroll_; }
    BusySpinner* spinner() const { return spinner_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // "Dodaj karticu": the new card takes the focus.
    void addCard();
    // Scrolls the focused control into view once the page has been laid out anew.
    void showFocusSoon(int turns = 8, int lastTop = -1);
    // The second step of opening: everything from the cards' heading down.
    void buildCardSection(QWidget* content, QVBoxLayout* column);
    void refresh();
    void refreshCards();

    QFuture<bool> confirm(const QString& title, const QString& message, const QString& action) override;
    void showError(const std::exception_ptr& error) override;
    QFuture<std::optional<CardSide>> crop(const CardSide& picture) override;
    QFuture<std::optional<CardSide>> editAudio(const CardSide& clip) override;
    QFuture<std::optional<CardSide>> record() override;
    QFuture<std::optional<NewCategoryAnswer>> askNewCategory(int level, const QList<FlatCategory>& candidates,
                                                             const std::optional<QString>& presetParent) override;
    QFuture<std::optional<QString>> askImageUrl() override;
    QFuture<std::optional<CardImage>> chooseCardImage(const QList<CardImage>& images) override;
    void closeAfterFrame() override;

    std::unique_ptr<EditorController> controller_;
    QPointer<QWidget> guardedWindow_;
    bool shownBusy_ = false;

    QPushButton* back_;
    QLabel* title_;
    QPushButton* save_;
    QScrollArea* scroll_;
    QLabel* studyNote_ = nullptr;
    DeckDetailsSection* details_;
    QLabel* cardsHeading_ = nullptr;
    AllFontsPanel* allFonts_ = nullptr;
    LazyCardList* cards_ = nullptr;
    QPushButton* addCard_ = nullptr;
    QPushButton* saveCards_ = nullptr;
    QPushButton* saveCopy_ = nullptr;
    BusySpinner* spinner_ = nullptr;
};
