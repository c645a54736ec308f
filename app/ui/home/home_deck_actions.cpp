#include "ui/home/home_deck_actions.h"

#include "data/store/library_repository.h"
#include "ui/home/home.h"
#include "ui/library/deck_preview_page.h"
#include "ui/shell/future_watch.h"
#include "ui/shell/message_bar_host.h"
#include "ui/shell/page_stack.h"

#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <memory>

HomeDeckActions::HomeDeckActions(Home& home) : QObject(&home), home_(home) {}

QFuture<void> HomeDeckActions::previewDocument(const SkribDocument& deck) {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    PageStack* stack = PageStack::of(&home_);
    if (!stack) {
        done->finish();
        return done->future();
    }
    const auto session = home_.controller().sessions().constFind(deck.id);
    const std::optional<StudySession> saved =
        session == home_.controller().sessions().constEnd() ? std::nullopt : std::optional<StudySession>(*session);
    auto* page = new DeckOverviewPage(deck, DeckOverviewPage::resumes(saved));
    auto startStudy = std::make_shared<bool>(false);
    connect(page, &DeckOverviewPage::studyRequested, page, [startStudy, page] {
        *startStudy = true;
        if (PageStack* s = PageStack::of(page)) s->close(page);
    });
    QPointer<Home> home(&home_);
    stack->push(page, [home, deck, startStudy, done] {
        const auto finish = [home, done] {
            if (home) home->controller().drainOpenFiles();
            done->finish();
        };
        if (!home || !*startStudy || !home->isVisible()) {
            finish();
            return;
        }
        PageStack* s = PageStack::of(home);
        const int before = s ? s->pushedCount() : 0;
        home->study(deck, true);
        QWidget* studyPage = s && s->pushedCount() > before ? s->top() : nullptr;
        if (!studyPage) {
            finish();
            return;
        }
        // The study page's own closing reloads the library; this ends once it has closed (its
        // closing runs right after the stack's change, hence the turn of the event loop).
        QPointer<QWidget> shown(studyPage);
        auto ended = std::make_shared<bool>(false);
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
    QPointer<Home> home(&home_);
    return home_.controller().guarded([home, deck]() -> QFuture<void> {
        const SkribDocument copy = deck.copyAsNew();
        const std::optional<QString> category = home->controller().organization().documentCategories.value(deck.id);
        LibraryRepository& repository = home->repository();
        auto done = std::make_shared<QPromise<void>>();
        done->start();
        const auto fail = [done](const std::exception_ptr& error) {
            done->setException(error);
            done->finish();
        };
        whenFinished(repository.save(copy), home, [home, copy, category, done, fail](const QFuture<void>& saved) {
            try {
                checkFinished(saved);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            const QFuture<void> filed =
                category ? home->repository().assignDocument(copy.id, category) : QtFuture::makeReadyFuture();
            whenFinished(filed, home, [home, copy, done, fail](const QFuture<void>& result) {
                try {
                    checkFinished(result);
                } catch (...) {
                    // The copy stays in the library, unfiled; the failure is shown, no message.
                    fail(std::current_exception());
                    return;
                }
                if (home->isVisible())
                    showMessage(home, QStringLiteral("Stvorena je kopija „") + copy.title + QStringLiteral("”."));
                done->finish();
            });
        });
        return done->future();
    });
}
