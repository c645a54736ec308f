/*
 * Runs the deck preview and the deck copy. The preview is a chain of page stack callbacks sharing
 * one promise: closing the preview decides whether study opens, and the study page leaving the
 * stack then ends the chain. The copy is a coroutine run through the controller's guard, so its
 * future comes from there and not from a promise made here.
 */
#include "ui/home/home_deck_actions.h"

#include "data/store/library_repository.h"
#include "ui/home/home_controller.h"
#include "ui/home/home_pages.h"
#include "ui/library/deck_overview_page.h"
#include "ui/shell/message_bar_host.h"
#include "ui/shell/page_stack.h"

#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <memory>

HomeDeckActions::HomeDeckActions(HomeController& controller, LibraryRepository& repository, HomePages& pages,
                                 QWidget& view, QObject* parent)
    : QObject(parent), controller_(controller), repository_(repository), pages_(pages), view_(&view) {}

QFuture<void> HomeDeckActions::previewDocument(const SkribDocument& deck) {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    PageStack* stack = view_ ? PageStack::of(view_) : nullptr;
    if (!stack) {
        done->finish();
        return done->future();
    }
    const auto session = controller_.sessions().constFind(deck.id);
    const std::optional<StudySession> saved =
        session == controller_.sessions().constEnd() ? std::nullopt : std::optional<StudySession>(*session);
    auto* page = new DeckOverviewPage(deck, DeckOverviewPage::resumes(saved));
    // The stack's callback gets no reason for the close, so this flag carries it: it stays false
    // on a plain close and is true when study was requested. It is shared because the callback
    // outlives this call.
    auto startStudy = std::make_shared<bool>(false);
    connect(page, &DeckOverviewPage::studyRequested, page, [startStudy, page] {
        *startStudy = true;
        if (PageStack* s = PageStack::of(page)) s->close(page);
    });
    QPointer<HomeDeckActions> self(this);
    stack->push(page, [self, deck, startStudy, done] {
        // Files are drained before the promise finishes, so whoever waits on it finds them taken.
        // With this object gone the drain is skipped, but the promise still finishes.
        const auto finish = [self, done] {
            if (self) self->controller_.drainOpenFiles();
            done->finish();
        };
        if (!self || !self->view_ || !*startStudy || !self->view_->isVisible()) {
            finish();
            return;
        }
        PageStack* s = PageStack::of(self->view_);
        // Opening study may push nothing, so the count decides: going from 0 to 1 means the top
        // page is the study page, while staying at 0 ends the action at once.
        const int before = s ? s->pushedCount() : 0;
        self->pages_.study(deck, true);
        QWidget* studyPage = s && s->pushedCount() > before ? s->top() : nullptr;
        if (!studyPage) {
            finish();
            return;
        }
        // The study page's own closing reloads the library; this ends once it has closed (its
        // closing runs right after the stack's change, hence the turn of the event loop).
        QPointer<QWidget> shown(studyPage);
        auto ended = std::make_shared<bool>(false);
        // Context of the connection: deleting it disconnects the lambda. The deletion is deferred
        // because the lambda is running then, and `ended` stops a second finish in the meantime.
        // Pages pushed above the study page keep the count over `before`, so they do not end the
        // wait.
        auto* watch = new QObject(s);
        connect(s, &PageStack::topChanged, watch, [s, shown, before, ended, watch, finish] {
            if (*ended || (shown && s->pushedCount() > before)) return;
            *ended = true;
            watch->deleteLater();
            QTimer::singleShot(0, s, finish);
        });
    });
    return done->future();
}

QFuture<void> HomeDeckActions::duplicateDocument(const SkribDocument& deck) {
    return controller_.guarded([this, deck] { return duplicate(deck).future(); });
}

// The deck is taken by value because the coroutine suspends during the save, when a caller's
// reference could already be dangling.
AsyncTask<void> HomeDeckActions::duplicate(SkribDocument deck) {
    const SkribDocument copy = deck.copyAsNew();
    const std::optional<QString> category = controller_.organization().documentCategories.value(deck.id);
    // A failure to file it leaves the copy in the library, unfiled: the failure is shown, no message.
    co_await whileAlive(this, repository_.saveAndFile(copy, category));
    // Checked after the wait, since the page may have been destroyed or hidden while the copy was
    // saved.
    if (view_ && view_->isVisible())
        showMessage(view_, QStringLiteral("Stvorena je kopija „") + copy.title + QStringLiteral("”."));
}
