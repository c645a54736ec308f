/*
 * Lays out a page in which source material is gathered, questions are generated and the drafts are
 * reviewed, with the work itself left to a controller. Button clicks and mode choices go down to
 * the controller; its changed signal comes back to refresh(), which sets the widgets from the
 * current project. When the controller needs an answer from the user, it asks through the prompts
 * interface that the page implements itself. A busy period parks the keyboard focus on its way in
 * and hands it back on its way out, so refresh() compares the state it last showed with the
 * present one. An event filter on the window holds back a close while edits are unsaved.
 */
#include "ui/ai/ai_cards_page.h"

#include "data/ai/ai_draft_deck.h"
#include "data/ports/book_import_service.h"
#include "data/ports/host_messenger.h"
#include "ui/ai/ai_cards_controller.h"
#include "ui/ai/ai_draft_review.h"
#include "ui/ai/ai_leave_dialog.h"
#include "ui/ai/chat_gpt_panel.h"
#include "ui/ai/ai_text_source_dialog.h"
#include "ui/shell/busy_spinner.h"
#include "ui/shell/confirm_dialog.h"
#include "ui/shell/dialog_file_picker.h"
#include "ui/shell/flow_layout.h"
#include "ui/shell/focus_in_view.h"
#include "ui/shell/message_bar_host.h"
#include "ui/shell/plain_label.h"
#include "ui/shell/theme.h"
#include "ui/shell/wheel_passthrough.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace {

// Bolds a copy of the label's own font, so the size and family that came with the style stay as
// they are.
QLabel* boldTitle(const QString& text, QWidget* parent, Theme::TextStyle style) {
    QLabel* label = plainLabel(text, parent, style);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    Theme::makeCard(frame);
    return frame;
}

// Each pair is the visible label and the value kept as the combo box's item data. The value goes
// to the controller when the user picks an entry, and refresh() looks it up again from
// project.generationMode, so both sides must spell it alike. Labels hold non-ASCII letters and are
// read as UTF-8; the values are plain ASCII.
const std::pair<const char*, const char*> kModes[] = {
    {"ChatGPT - ručni prijenos", "manual"},
    {"ChatGPT - povezani račun", "connected"},
    {"Gemini - ručni prijenos", "gemini_manual"},
    {"Gemini - povezani račun", "gemini_connected"},
};

}  // namespace

// Builds in dependency order: the picker, the import service that uses it, the controller that
// uses the service, then the widgets that call the controller. The members are declared in that
// same order, so they are destroyed in reverse and none outlives what it refers to.
AiCardsPage::AiCardsPage(LibraryRepository& repository, const LibraryOrganization& organization, QScrollArea* scroll,
                         std::function<QFuture<void>(const SkribDocument&)> onSaved, Services services, QWidget* parent)
    : QWidget(parent), picker_(std::move(services.picker)), panelFactory_(std::move(services.panelFactory)) {
    setObjectName(QStringLiteral("ai-cards-page"));
    // The fallback has to be in place before the next line, which dereferences picker_. The
    // default generation panel further down shares this same picker.
    if (!picker_) picker_ = std::make_shared<DialogFilePicker>(this);
    import_ = std::make_unique<BookImportService>(services.messenger ? services.messenger : hostMessenger(), *picker_);
    // AiCardsPrompts is a private base, so the conversion is possible here inside the class but
    // not inside make_unique. Naming the reference first does the conversion where it is allowed.
    AiCardsPrompts& prompts = *this;
    controller_ = std::make_unique<AiCardsController>(repository, *import_, prompts, std::move(onSaved));
    if (!panelFactory_) {
        ChatGptPanel::Services panel;
        panel.picker = picker_;
        panelFactory_ = ChatGptPanel::factory(std::move(panel));
    }

    // The spinner and content_ are siblings in this layout, and refresh() shows one or the other
    // depending on whether the controller is loading. The final stretch takes up spare height, so
    // short content stays at the top.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 26, 20, 32);
    outer->setSpacing(0);
    loading_ = new BusySpinner(this);
    loading_->setObjectName(QStringLiteral("ai-loading"));
    outer->addWidget(loading_, 0, Qt::AlignCenter);

    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("ai-content"));
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    outer->addWidget(content_);
    outer->addStretch(1);

    column->addWidget(boldTitle(QStringLiteral("Izrada kartica"), content_, Theme::TextStyle::HeadlineSmall));
    column->addWidget(plainLabel(QStringLiteral("Pripremi tekst poglavlja, izradi pitanja uz ChatGPT ili Gemini i "
                                                "pregledaj nacrte prije spremanja u biblioteku."),
                                 content_, Theme::TextStyle::BodyMedium));

    QFrame* local = card(content_);
    local->setObjectName(QStringLiteral("ai-local-card"));
    auto* localColumn = new QVBoxLayout(local);
    localColumn->setContentsMargins(20, 16, 20, 16);
    localColumn->addWidget(boldTitle(QStringLiteral("Lokalna obrada"), local, Theme::TextStyle::TitleMedium));
    localColumn->addWidget(
        plainLabel(QStringLiteral("Računalo lokalno prepoznaje tekst fotografija i PDF-a. AI obradu "
                                  "odabireš zasebno; tekst se dijeli tek ručnim slanjem ili klikom na "
                                  "Generiraj."),
                   local, Theme::TextStyle::BodyMedium));
    column->addWidget(local);

    // The buttons wrap onto further lines in a narrow window.
    auto* buttons = new FlowLayout(nullptr, 8, 8);
    pages_ = Theme::filledButton(QStringLiteral("Dodaj fotografije ili PDF"), content_);
    pages_->setObjectName(QStringLiteral("ai-add-pages"));
    office_ = Theme::outlinedButton(QStringLiteral("Dodaj Word ili PowerPoint"), content_);
    office_->setObjectName(QStringLiteral("ai-add-office"));
    paste_ = Theme::outlinedButton(QStringLiteral("Zalijepi tekst"), content_);
    paste_->setObjectName(QStringLiteral("ai-add-text"));
    discard_ = Theme::textButton(QStringLiteral("Obriši nacrt"), content_);
    discard_->setObjectName(QStringLiteral("ai-discard"));
    for (QPushButton* b : {pages_, office_, paste_, discard_}) buttons->addWidget(b);
    column->addLayout(buttons);

    progress_ = new QProgressBar(content_);
    progress_->setObjectName(QStringLiteral("ai-progress"));
    // A range of 0 to 0 makes Qt draw a moving busy indicator instead of a percentage, as the page
    // has no measure of how far the work has come.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(4);
    column->addWidget(progress_);
    cancel_ = Theme::outlinedButton(QStringLiteral("Prekini obradu"), content_);
    cancel_->setObjectName(QStringLiteral("ai-cancel-scan"));
    column->addWidget(cancel_, 0, Qt::AlignLeft);
    message_ = plainLabel(QString(), content_, Theme::TextStyle::BodyMedium);
    message_->setObjectName(QStringLiteral("ai-message"));
    column->addWidget(message_);

    // Groups what makes sense only with source material, namely the summary, the whole text, the
    // mode and the generation panel, so refresh() can show or hide it in one call.
    sourceBox_ = new QWidget(content_);
    auto* sourceColumn = new QVBoxLayout(sourceBox_);
    sourceColumn->setContentsMargins(0, 0, 0, 0);
    sourceColumn->setSpacing(14);
    QFrame* summaryCard = card(sourceBox_);
    summaryCard->setObjectName(QStringLiteral("ai-summary-card"));
    auto* summaryColumn = new QVBoxLayout(summaryCard);
    summaryColumn->setContentsMargins(20, 16, 20, 16);
    summary_ = plainLabel(QString(), summaryCard, Theme::TextStyle::TitleSmall);
    summary_->setObjectName(QStringLiteral("ai-summary"));
    summaryColumn->addWidget(summary_);
    wholeTextToggle_ = Theme::textButton(QStringLiteral("Prikaži cijeli tekst"), summaryCard);
    wholeTextToggle_->setObjectName(QStringLiteral("ai-whole-text-toggle"));
    wholeTextToggle_->setCheckable(true);
    summaryColumn->addWidget(wholeTextToggle_, 0, Qt::AlignLeft);
    // Its own scroll bar and a fixed height; open state and offset live with the widget.
    wholeText_ = new QPlainTextEdit(summaryCard);
    wholeText_->setObjectName(QStringLiteral("ai-whole-text"));
    wholeText_->setReadOnly(true);
    wholeText_->setFixedHeight(320);
    passWheelAtEnd(wholeText_);
    wholeText_->setVisible(false);
    summaryColumn->addWidget(wholeText_);
    // Opening and closing the text is purely local to these two widgets. The controller is not
    // told, and refresh() changes the text without touching this visibility.
    connect(wholeTextToggle_, &QPushButton::toggled, wholeText_, &QWidget::setVisible);
    sourceColumn->addWidget(summaryCard);

    sourceColumn->addWidget(
        plainLabel(QStringLiteral("Način izrade pitanja"), sourceBox_, Theme::TextStyle::LabelLarge));
    mode_ = new QComboBox(sourceBox_);
    mode_->setObjectName(QStringLiteral("ai-mode"));
    for (const auto& [label, value] : kModes) mode_->addItem(QString::fromUtf8(label), QString::fromLatin1(value));
    sourceColumn->addWidget(mode_);
    // An empty layout that marks the panel's place below the mode box. rebuildPanel() fills it
    // once there are sources, and again when a different panel is needed.
    panelSlot_ = new QVBoxLayout();
    sourceColumn->addLayout(panelSlot_);
    column->addWidget(sourceBox_);

    review_ = new AiDraftReview(*controller_, content_);
    review_->setOrganization(organization);
    column->addWidget(review_);

    connect(pages_, &QPushButton::clicked, controller_.get(), &AiCardsController::importPages);
    connect(office_, &QPushButton::clicked, controller_.get(), &AiCardsController::importOfficeText);
    connect(paste_, &QPushButton::clicked, controller_.get(), &AiCardsController::pasteTextSource);
    connect(discard_, &QPushButton::clicked, controller_.get(), &AiCardsController::discardProject);
    connect(cancel_, &QPushButton::clicked, controller_.get(), &AiCardsController::cancelScan);
    // activated is emitted for the user's choice, not for setCurrentIndex(). When refresh() moves
    // the box to the project's mode, that therefore does not come back to the controller as a new
    // choice.
    connect(mode_, &QComboBox::activated, this,
            [this](int index) { controller_->setGenerationMode(mode_->itemData(index).toString()); });
    connect(controller_.get(), &AiCardsController::changed, this, &AiCardsPage::refresh);
    // The panel was built with a pointer to the project, so it is given the current one whenever
    // the controller reports a replacement. Before the first source there may be no panel yet.
    connect(controller_.get(), &AiCardsController::projectReplaced, this, [this] {
        if (panel_) panel_->setProject(&controller_->project());
    });
    connect(controller_.get(), &AiCardsController::failed, this,
            [this](const std::exception_ptr& error) { showError(this, error); });
    connect(controller_.get(), &AiCardsController::notice, this,
            [this](const QString& text) { showMessage(this, text); });
    connect(controller_.get(), &AiCardsController::titleNeeded, review_, &AiDraftReview::focusTitle);

    // setWidget() makes the scroll area the page's parent and owner, which replaces the parent
    // passed to the constructor. Being resizable, the area fits the page to its viewport, which
    // gives the button row a width to wrap at.
    if (scroll) {
        scroll->setWidgetResizable(true);
        scroll->setWidget(this);
    }
    // The first refresh() settles what is visible before anything is painted. load() comes last
    // because the signals it leads to need the connections above and the finished widgets.
    refresh();
    controller_->load();
}

// QWidget would delete the children only after the page's members are gone, which is too late for
// widgets and panel hooks that hold the controller. That is why content_ is deleted by hand here.
// The disconnect before it keeps a signal sent during the teardown from running refresh() on
// deleted widgets.
AiCardsPage::~AiCardsPage() {
    if (guardedWindow_) guardedWindow_->removeEventFilter(this);
    // The widgets that call the controller go first, then the controller with its pending steps.
    controller_->disconnect(this);
    delete content_;
    controller_.reset();
}

// The window is known for certain only once the page is shown, and it can differ at a later show
// if the page has been moved. The filter then moves along with it. Repeated shows in the same
// window return early, and a page that is its own window gets no filter.
void AiCardsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* win = window();
    if (win == guardedWindow_) return;
    if (guardedWindow_) guardedWindow_->removeEventFilter(this);
    guardedWindow_ = win;
    if (win != this) win->installEventFilter(this);
}

// Handles just the close of the guarded window. A close with nothing unsaved and no leaving under
// way returns false and goes on as usual.
bool AiCardsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched != guardedWindow_ || event->type() != QEvent::Close || closingWindow_)
        return QWidget::eventFilter(watched, event);
    AiCardsController& c = *controller_;
    if (!c.isLeaving() && !c.hasUnsavedChanges()) return false;
    // The window stays until the user has saved or discarded the edits; the page stays on the
    // window while hidden behind another destination, so it asks then too.
    event->ignore();
    // The answer may come long after this call returns, and the page or the window may be gone by
    // then. The callback therefore holds guarded pointers and does nothing once either is null.
    QPointer<AiCardsPage> self(this);
    QPointer<QWidget> win = guardedWindow_;
    c.requestLeave([self, win] {
        if (!self || !win) return;
        // Without this flag the close() below would meet this filter again instead of passing
        // through. It is cleared afterwards if the page still exists, so a later close is checked
        // again.
        self->closingWindow_ = true;
        // Closing destroys the application, this page with it, before close() returns.
        win->close();
        if (self) self->closingWindow_ = false;
    });
    return true;
}

void AiCardsPage::requestLeave(std::function<void()> leave) { controller_->requestLeave(std::move(leave)); }

void AiCardsPage::setOrganization(const LibraryOrganization& organization) { review_->setOrganization(organization); }

QFuture<bool> AiCardsPage::confirm(const QString& title, const QString& message, const QString& action) {
    // The leading :: selects the free function; without it the member would call itself without
    // end.
    return ::confirm(this, title, message, action);
}

QFuture<AiLeaveChoice> AiCardsPage::askLeave() { return AiLeaveDialog::ask(this); }

QFuture<std::optional<AiPastedText>> AiCardsPage::askPastedText() { return AiTextSourceDialog::ask(this); }

// Keeps the present panel while its key is unchanged, so frequent refreshes do not throw away what
// it holds. A different key deletes it and asks the factory for another. The key is compared
// together with panel_, so a factory that returned null is asked again at the next refresh.
void AiCardsPage::rebuildPanel() {
    const AiCardsProject& project = controller_->project();
    const QString key = AiGenerationPanel::keyFor(project);
    if (panel_ && key == panelKey_) return;
    delete panel_;
    panelKey_ = key;
    AiCardsController* controller = controller_.get();
    // The hooks hold the bare controller pointer. That works because the panel is built inside
    // sourceBox_, and the destructor deletes that tree before it resets the controller. The result
    // hook passes `taken` on to the panel, but moves the focus to the first draft beforehand.
    AiGenerationPanel::PageHooks hooks{[controller] { return controller->persist(); },
                                       [this, controller](const ChatGptCardResult& result) {
                                           return controller->importChatGptResult(result).then(
                                               this, [this](bool taken) {
                                                   if (taken) focusFirstDraft();
                                                   return taken;
                                               });
                                       },
                                       [controller](bool busy) { controller->setPanelBusy(busy); },
                                       [controller](const QString& coverage, std::optional<qint64> maximum) {
                                           controller->setGenerationSettings(coverage, maximum);
                                       }};
    panel_ = panelFactory_(key, &project, std::move(hooks), sourceBox_);
    if (panel_) panelSlot_->addWidget(panel_);
}

// The accepted result is hidden with the button that accepted it: the learner goes on with the
// drafts, so the focus that was on the page goes to the first of them rather than nowhere.
// It is brought into view too, as a Tab to it would be.
void AiCardsPage::focusFirstDraft() {
    QWidget* first = review_->firstControl();
    if (!first) return;
    // A successful redirect means the focus is parked for a busy period. The target is only noted
    // here, and refresh() scrolls to it after the release.
    if (focusParking_.redirect(first)) {
        showFocusOnRelease_ = true;  // it takes the focus when the page is enabled again
        return;
    }
    // The window's own focus widget is asked for, so this also works while the window is inactive.
    // If the focus lies outside the page's content, the user is busy elsewhere and it is left
    // there.
    QWidget* focused = window()->focusWidget();
    if (!focused || !content_->isAncestorOf(focused)) return;
    first->setFocus(Qt::OtherFocusReason);
    focus_in_view::showSoon(first);
}

// Safe to repeat, since it derives the widgets from the controller's state and remembers just what
// it last showed. While loading it stops early and leaves the other widgets as they were.
void AiCardsPage::refresh() {
    const AiCardsController& c = *controller_;
    const AiCardsProject& project = c.project();
    loading_->setVisible(c.isLoading());
    content_->setVisible(!c.isLoading());
    if (c.isLoading()) return;
    const bool busy = c.isBusy();
    // A focus widget that is disabled hands the focus to the next control still enabled (the first
    // card's quotation toggle, for the deck's save button) and the page scrolls to it. The focus
    // waits on the page instead and goes back to its control once the page is enabled again.
    if (busy && !shownBusy_) focusParking_.park(content_);
    for (QPushButton* b : {pages_, office_, paste_, discard_}) b->setEnabled(!busy);
    discard_->setVisible(!project.sources.isEmpty() || !project.drafts.isEmpty());
    progress_->setVisible(busy);
    // Cancelling applies to scanning. Other busy work shows the progress bar without this button.
    cancel_->setVisible(busy && c.isScanning());
    message_->setText(c.message());
    message_->setVisible(!c.message().isEmpty());

    const bool hasSources = !project.sources.isEmpty();
    sourceBox_->setVisible(hasSources);
    if (hasSources) {
        summary_->setText(ai_draft::sourceSummary(project));
        // Setting the text again would lose the scroll position, so it is done only when the
        // project or the number of sources changed. The stored count starts at -1, which no list
        // size equals, so the first refresh with sources fills the view; going from 2 sources to 3
        // fills it again.
        if (shownTextGeneration_ != c.projectGeneration() || shownTextSources_ != project.sources.size()) {
            shownTextGeneration_ = c.projectGeneration();
            shownTextSources_ = project.sources.size();
            wholeText_->setPlainText(ai_draft::allSourceText(project));
        }
        // findData() gives -1 for a mode missing from kModes, and the box then keeps its present
        // entry.
        const int shown = mode_->findData(project.generationMode);
        if (shown >= 0 && shown != mode_->currentIndex()) mode_->setCurrentIndex(shown);
        mode_->setEnabled(!busy);
        // The panel is settled first, so that one just created is also told the busy state.
        rebuildPanel();
        if (panel_) panel_->refresh(busy);
    }
    review_->setVisible(!project.drafts.isEmpty());
    if (!project.drafts.isEmpty()) review_->refresh();
    // The release waits until the controls above are enabled again, because a disabled widget
    // cannot take the focus. std::exchange stands first in the condition, so the request to scroll
    // is used up even when the focus did not land in the review.
    if (!busy && shownBusy_) {
        focusParking_.release(content_);
        QWidget* focused = window()->focusWidget();
        if (std::exchange(showFocusOnRelease_, false) && focused && review_->isAncestorOf(focused))
            focus_in_view::showSoon(focused);
    }
    // Stored last, since the checks above need the previous value: idle to busy parks, busy to
    // busy does nothing, busy to idle releases.
    shownBusy_ = busy;
}
