/*
 * Creates the AI page inside the given scroll area, which takes ownership of it, and keeps its
 * category tree in step with the home controller.
 */
#include "ui/ai/ai_cards_page_hook.h"

#include "ui/ai/ai_cards_page.h"
#include "ui/home/home_controller.h"

void showAiPage(HomeController& controller, LibraryRepository& repository, std::shared_ptr<FilePicker> picker,
                QScrollArea* scroll, std::function<QFuture<void>(const SkribDocument&)> showSavedDeck) {
    AiCardsPage::Services services;
    services.picker = std::move(picker);
    auto* page = new AiCardsPage(repository, controller.organization(), scroll, std::move(showSavedDeck),
                                 std::move(services));
    // With the page as context object, the connection ends when the page is destroyed.
    QObject::connect(&controller, &HomeController::stateChanged, page,
                     [page, &controller] { page->setOrganization(controller.organization()); });
}
