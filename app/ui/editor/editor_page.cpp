#include "ui/editor/editor_page.h"

#include "domain/croatian_count.h"
#include "ui/cards/bold_side_field.h"
#include "ui/cards/image_crop_dialog.h"
#include "ui/editor/all_fonts_panel.h"
#include "ui/editor/card_image_dialog.h"
#include "ui/editor/card_panel.h"
#include "ui/editor/deck_details_section.h"
#include "ui/editor/editor_categories.h"
#include "ui/editor/editor_controller.h"
#include "ui/editor/editor_icons.h"
#include "ui/editor/image_url_dialog.h"
#include "ui/editor/lazy_card_list.h"
#include "ui/editor/new_category_dialog.h"
#include "ui/editor/side_editor.h"
#include "ui/media/audio_control.h"
#include "ui/media/audio_edit_dialog.h"
#include "ui/media/record_audio_dialog.h"
#include "ui/shell/page_app_bar.h"
#include "ui/shell/back_shortcuts.h"
#include "ui/shell/busy_spinner.h"
#include "ui/shell/confirm_dialog.h"
#include "ui/shell/focus_visibility.h"
#include "ui/shell/message_bar_host.h"
#include "ui/shell/page_body.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/plain_label.h"
#include "ui/shell/theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <malloc.h>

EditorPage::EditorPage(LibraryRepository& repository, std::optional<SkribDocument> document,
                       std::optional<QString> categoryId, DocumentTransfer transfer, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("editor-page"));
    setAutoFillBackground(true);
    const bool existing = document.has_value();
    EditorPrompts& prompts = *this;
    controller_ = std::make_unique<EditorController>(repository, std::move(document), std::move(categoryId),
                                                     std::move(transfer), prompts);
    EditorController& c = *controller_;
    const QColor ink = Theme::scheme().primary;

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // App bar.
    const PageAppBar appBar =
        makePageAppBar(existing ? QStringLiteral("Uredi skup") : QStringLiteral("Novi skup"), this);
    QWidget* bar = appBar.bar;
    QHBoxLayout* row = appBar.row;
    back_ = appBar.back;
    back_->setIcon(editor_icons::icon(QStringLiteral("back"), Theme::scheme().onSurface));
    title_ = appBar.title;
    save_ = Theme::textButton(QStringLiteral("Spremi"), bar);
    save_->setObjectName(QStringLiteral("editor-save"));
    save_->setIcon(editor_icons::icon(QStringLiteral("save"), ink));
    row->addWidget(save_);
    page->addWidget(bar);

    // One scrolling column.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("editor-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page body's width (at most PageBody::maxContentWidth, centred), by layouts: the card list's
    // height changes as panels are made, and the scroll range must follow it. The body goes into the
    // scroll area while it is empty: filled, it would be styled and measured there and then once
    // more when the page is shown.
    auto* body = new QWidget();
    auto* centring = new QHBoxLayout(body);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->setSpacing(0);
    auto* content = new QWidget(body);
    content->setMaximumWidth(PageBody::maxContentWidth);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centring->addStretch(1);
    centring->addWidget(content, 1000);
    centring->addStretch(1);
    scroll_->setWidget(body);
    page->addWidget(scroll_, 1);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(
        plainLabel(QStringLiteral("Pripremi svoj sljedeći uspjeh."), content, Theme::TextStyle::HeadlineSmall));
    if (existing) {
        studyNote_ = plainLabel(QStringLiteral("Spremanje promjena započinje novu sesiju učenja za ovaj skup."),
                                content, Theme::TextStyle::BodyMedium);
        studyNote_->setObjectName(QStringLiteral("editor-study-note"));
        column->addWidget(studyNote_);
    }
    details_ = new DeckDetailsSection(c, content);
    column->addWidget(details_);

    connect(back_, &QPushButton::clicked, this, &EditorPage::requestBack);
    connect(save_, &QPushButton::clicked, &c, &EditorController::save);
    connect(&c, &EditorController::stateChanged, this, &EditorPage::refresh);
    connect(&c.categories(), &EditorCategories::changed, details_, &DeckDetailsSection::refreshCategories);
    connect(&c, &EditorController::coverChanged, details_, &DeckDetailsSection::refreshCover);
    addBackShortcuts(this, BackKeys::BackAndEscape, [this] { requestBack(); });
    auto* saveKey = new QShortcut(QKeySequence::Save, this);
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, &c, &EditorController::save);
    refresh();
    // The cards, on the next turn: the page opens in two steps, the second before the first frame is
    // drawn (a frame waits behind every event posted before it), and the controller's copy of the
    // cards comes on its worker meanwhile.
    QMetaObject::invokeMethod(
        this, [this, content, column] { buildCardSection(content, column); }, Qt::QueuedConnection);
}

void EditorPage::buildCardSection(QWidget* content, QVBoxLayout* column) {
    EditorController& c = *controller_;
    const bool existing = studyNote_ != nullptr;  // the note is shown for an existing deck only
    const QColor ink = Theme::scheme().primary;
    // In a part of its own, shown at once as a whole: widgets added to a shown page would show only
    // on a later turn.
    auto* section = new QWidget(content);
    section->setObjectName(QStringLiteral("editor-card-section"));
    auto* rows = new QVBoxLayout(section);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(column->spacing());
    cardsHeading_ = plainLabel(QString(), section, Theme::TextStyle::TitleLarge);
    cardsHeading_->setObjectName(QStringLiteral("editor-cards-heading"));
    rows->addWidget(cardsHeading_);
    allFonts_ = new AllFontsPanel(c, section);
    rows->addWidget(allFonts_);
    cards_ = new LazyCardList(c, section);
    cards_->setScrollArea(scroll_);
    rows->addWidget(cards_);
    addCard_ = Theme::outlinedButton(QStringLiteral("Dodaj karticu"), section);
    addCard_->setObjectName(QStringLiteral("editor-add-card"));
    addCard_->setIcon(editor_icons::icon(QStringLiteral("add"), ink));
    rows->addWidget(addCard_, 0, Qt::AlignLeft);

    saveCards_ = Theme::filledButton(QStringLiteral("Spremi kartice"), section);
    saveCards_->setObjectName(QStringLiteral("editor-save-cards"));
    saveCards_->setIcon(editor_icons::icon(QStringLiteral("save"), Theme::scheme().onPrimary));
    rows->addWidget(saveCards_);
    if (existing) {
        saveCopy_ = Theme::outlinedButton(QStringLiteral("Spremi kao kopiju"), section);
        saveCopy_->setObjectName(QStringLiteral("editor-save-copy"));
        saveCopy_->setIcon(editor_icons::icon(QStringLiteral("copy"), ink));
        rows->addWidget(saveCopy_);
        connect(saveCopy_, &QPushButton::clicked, &c, &EditorController::saveAsCopy);
    }
    auto* footer = plainLabel(QStringLiteral("Slike do 5 MB; MP3, WAV ili M4A zvučni zapis do 10 MB. Skup do 32 MB. "
                                             "Svaka strana treba tekst, sliku ili zvučni zapis."),
                              section, Theme::TextStyle::BodySmall);
    footer->setObjectName(QStringLiteral("editor-footer"));
    rows->addWidget(footer);
    spinner_ = new BusySpinner(section);
    spinner_->setObjectName(QStringLiteral("editor-busy"));
    rows->addWidget(spinner_, 0, Qt::AlignHCenter);
    column->addWidget(section);
    column->addStretch(1);

    connect(saveCards_, &QPushButton::clicked, &c, &EditorController::save);
    connect(addCard_, &QPushButton::clicked, this, &EditorPage::addCard);
    connect(&c, &EditorController::cardsChanged, this, &EditorPage::refreshCards);
    connect(&c, &EditorController::sideChanged, cards_, &LazyCardList::refreshSide);
    connect(&c, &EditorController::fontsChanged, this, [this] {
        allFonts_->refresh();
        cards_->refreshAllSides();
    });
    // A busy state that came before these controls reaches them too.
    allFonts_->setBusy(shownBusy_);
    cards_->setBusy(shownBusy_);
    refreshCards();
    refresh();
    if (!content->isVisible()) return;  // showEvent makes the panels in view
    section->show();
    // The panels in view belong in the same frame, and the list is placed for them now rather than
    // on a turn after it: sized again, the body takes the height of its content at once, and the
    // layouts below it follow within this call.
    scroll_->setWidgetResizable(true);
    cards_->buildVisible();
}

EditorPage::~EditorPage() {
    if (guardedWindow_) guardedWindow_->removeEventFilter(this);
    // The controller's answers must not reach a page that is half gone.
    controller_.reset();
#ifdef __GLIBC__
    // The page's widgets and its working copy were many small blocks among others the program
    // keeps: the allocator holds their pages until asked to give them back. Asked on the next turn,
    // so the close itself stays short.
    QTimer::singleShot(0, qApp, [] { ::malloc_trim(0); });
#endif
}

QString EditorPage::title() const { return title_->text(); }

void EditorPage::refresh() {
    const EditorController& c = *controller_;
    const bool busy = c.isBusy();
    save_->setEnabled(!busy);
    // Every control of the page follows the flag, one by one: the play controls stay usable.
    if (busy != shownBusy_) {
        shownBusy_ = busy;
        details_->setBusy(busy);
        if (cards_) {
            allFonts_->setBusy(busy);
            cards_->setBusy(busy);
        }
        // The focus comes back after the step, perhaps below a picture it brought.
        if (!busy) showFocusSoon();
    }
    if (!cards_) return;  // the card section comes on the next turn
    saveCards_->setEnabled(!busy);
    if (saveCopy_) saveCopy_->setEnabled(!busy);
    addCard_->setEnabled(c.canAddCard());
    spinner_->setVisible(busy);
}

void EditorPage::refreshCards() {
    if (!cards_) return;
    cardsHeading_->setText(croatianCount(controller_->cardCount(), u"kartica", u"kartice", u"kartica"));
    cards_->syncCards();
    addCard_->setEnabled(controller_->canAddCard());
}

void EditorPage::addCard() {
    const int before = controller_->cardCount();
    controller_->addCard();
    if (controller_->cardCount() <= before || !cards_) return;
    // Typing goes on in the new card, as with the pointer in its question.
    CardPanel* added = cards_->panel(before);
    if (!added) return;
    FocusVisibility::giveFocus(added->side(false)->field()->editor(), FocusVisibility::isMarked(addCard_));
    showFocusSoon();
}

void EditorPage::showFocusSoon(int turns, int lastTop) {
    // On a later turn, when the layouts below have taken the change (a new panel, a picture). The
    // panels made as the page scrolls there are measured then and may move the control again: it
    // is followed until it stays where it is.
    QTimer::singleShot(0, this, [this, turns, lastTop] {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !scroll_->widget()->isAncestorOf(focus)) return;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QRect box(focus->mapTo(scroll_->widget(), QPoint(0, 0)), focus->size());
        const int top = box.top();
        // The whole control, not only its text cursor (which is all ensureWidgetVisible() shows of a
        // text field): a new card's question is seen whole.
        scroll_->ensureVisible(box.left(), box.center().y(), 0, box.height() / 2 + 24);
        if (top != lastTop && turns > 1) showFocusSoon(turns - 1, top);
    });
}

void EditorPage::requestBack() { controller_->requestClose(); }

// ---- The window ----

void EditorPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* win = window();
    if (win != guardedWindow_) {
        if (guardedWindow_) guardedWindow_->removeEventFilter(this);
        guardedWindow_ = win;
        if (win && win != this) win->installEventFilter(this);
    }
    if (cards_) cards_->buildVisible();
}

bool EditorPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == guardedWindow_ && event->type() == QEvent::Close) {
        EditorController& c = *controller_;
        if (c.mayClose()) return false;
        // Unsaved changes are not lost without a word: the window stays until the user discards
        // them. While a save runs, it stays as well; the save closes the page when it is done.
        event->ignore();
        // A confirmed discard lets the next close pass this filter. Closing the program's window
        // destroys the page with it, so the answer keeps and touches nothing of the page.
        QPointer<QWidget> win = guardedWindow_;
        c.askDiscard([win] {
            if (win) win->close();
        });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void EditorPage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton) {
        requestBack();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// ---- Answers to the controller ----

QFuture<bool> EditorPage::confirm(const QString& title, const QString& message, const QString& action) {
    return ::confirm(this, title, message, action);
}

void EditorPage::showError(const std::exception_ptr& error) { ::showError(this, error); }

QFuture<std::optional<CardSide>> EditorPage::crop(const CardSide& picture) { return cropImage(this, picture); }

QFuture<std::optional<CardSide>> EditorPage::editAudio(const CardSide& clip) {
    return ::editAudio(this, clip.audio, clip.audioType.value_or(QString()));
}

QFuture<std::optional<CardSide>> EditorPage::record() { return recordAudio(this); }

QFuture<std::optional<NewCategoryAnswer>> EditorPage::askNewCategory(int level, const QList<FlatCategory>& candidates,
                                                                     const std::optional<QString>& presetParent) {
    return ::askNewCategory(this, level, candidates, presetParent, controller_->categories().organization());
}

QFuture<std::optional<QString>> EditorPage::askImageUrl() { return imageUrlDialog(this); }

QFuture<std::optional<CardImage>> EditorPage::chooseCardImage(const QList<CardImage>& images) {
    return ::chooseCardImage(this, images);
}

void EditorPage::closeAfterFrame() {
    update();
    QTimer::singleShot(0, this, [this] {
        if (!isVisible()) return;
        if (PageStack* stack = PageStack::of(this)) stack->close(this);
    });
}
