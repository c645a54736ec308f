#include "ui/library/deck_actions.h"

#include "data/library/handed_over_files.h"
#include "data/library/library_state.h"
#include "data/store/library_repository.h"
#include "ui/library/deck_overview_page.h"
#include "ui/library/library_pages.h"
#include "ui/shell/dialog_answer.h"
#include "ui/shell/message_bar_host.h"
#include "ui/shell/page_stack.h"

DeckActions::DeckActions(LibraryState& library, HandedOverFiles& handedOver, LibraryRepository& repository,
                         LibraryPages& pages, QWidget& view, QObject* parent)
    : QObject(parent), library_(library), handedOver_(handedOver), repository_(repository), pages_(pages),
      view_(&view) {}

QFuture<void> DeckActions::previewDocument(const SkribDocument& deck) { return preview(deck).future(); }

AsyncTask<void> DeckActions::preview(SkribDocument deck) {
    PageStack* stack = view_ ? PageStack::of(view_) : nullptr;
    if (!stack) co_return;
    auto* page = new DeckOverviewPage(deck, DeckOverviewPage::resumes(library_.session(deck.id)));
    // Whether the page closed asking to study; only the first answer counts.
    const DialogAnswer<bool> studies(false);
    // Given once the preview has closed, and the study page it opened (if any) has closed too.
    const DialogAnswer<bool> ended(true);
    connect(page, &DeckOverviewPage::studyRequested, page, [studies, page] {
        studies(true);
        if (PageStack* s = PageStack::of(page)) s->close(page);
    });
    QPointer<DeckActions> self(this);
    // The study page opens in the same turn as the preview closes: no frame shows the home page
    // between the two.
    stack->push(page, [self, deck, studies, ended] {
        studies.none();
        if (self && studies.future().result()) self->studyUntilClosed(deck, ended);
        else ended(true);
    });
    const QFuture<bool> done = ended.future();
    co_await unlessDropped(this, done);
    handedOver_.drain();
}

void DeckActions::studyUntilClosed(const SkribDocument& deck, const DialogAnswer<bool>& ended) {
    PageStack* stack = view_ && view_->isVisible() ? PageStack::of(view_) : nullptr;
    const int before = stack ? stack->pushedCount() : 0;
    if (stack) pages_.study(deck, true);
    if (!stack || stack->pushedCount() <= before) {
        ended(true);
        return;
    }
    // The study page's own closing reloads the library; the preview's flow ends once it has closed.
    QWidget* studyPage = stack->top();
    connect(stack, &PageStack::topChanged, studyPage, [stack, before, ended] {
        if (stack->pushedCount() <= before) ended(true);
    });
    connect(studyPage, &QObject::destroyed, stack, [ended] { ended(true); });
}

QFuture<void> DeckActions::duplicateDocument(const SkribDocument& deck) {
    return library_.guarded([this, deck] { return duplicate(deck).future(); });
}

AsyncTask<void> DeckActions::duplicate(SkribDocument deck) {
    const SkribDocument copy = deck.copyAsNew();
    const std::optional<QString> category = library_.organization().documentCategories.value(deck.id);
    // A failure to file it leaves the copy in the library, unfiled: the failure is shown, no message.
    const QFuture<void> saved = repository_.saveAndFile(copy, category);
    co_await whileAlive(this, saved);
    if (view_ && view_->isVisible())
        showMessage(view_, QStringLiteral("Stvorena je kopija „") + copy.title + QStringLiteral("”."));
}
