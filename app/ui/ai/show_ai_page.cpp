/*
 * Makes the AI page for a scroll area and later looks it up there again, so that it can be asked
 * before the learner leaves.
 */
#include "ui/ai/show_ai_page.h"

#include "data/library/library_state.h"
#include "ui/ai/ai_cards_page.h"

#include <QScrollArea>

void showAiPage(const LibraryState& library, LibraryRepository& repository, std::shared_ptr<FilePicker> picker,
                QScrollArea* scroll, std::function<QFuture<void>(const SkribDocument&)> showSavedDeck) {
    AiCardsPage::Services services;
    services.picker = std::move(picker);
    auto* page =
        new AiCardsPage(repository, library.organization(), scroll, std::move(showSavedDeck), std::move(services));
    // page is the context object, so the connection ends with it and the lambda does not run on a
    // deleted page.
    QObject::connect(&library, &LibraryState::changed, page,
                     [page, &library] { page->setOrganization(library.organization()); });
}

void leaveAiPage(QScrollArea* scroll, std::function<void()> leave) {
    if (auto* page = scroll ? qobject_cast<AiCardsPage*>(scroll->widget()) : nullptr)
        page->requestLeave(std::move(leave));
    else leave();
}
