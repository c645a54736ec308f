#include "ui/ai/ai_cards_page_hook.h"

#include "ui/ai/ai_cards_page.h"
#include "ui/home/home.h"
#include "ui/home/home_controller.h"

void showAiPage(Home& home, LibraryRepository& repository, std::shared_ptr<FilePicker> picker, QScrollArea* scroll) {
    HomeController& controller = home.controller();
    AiCardsPage::Services services;
    services.picker = std::move(picker);
    auto* page = new AiCardsPage(
        repository, controller.organization(), scroll, [&home](const SkribDocument& deck) { return home.showSavedAiDeck(deck); },
        std::move(services));
    QObject::connect(&controller, &HomeController::stateChanged, page,
                     [page, &controller] { page->setOrganization(controller.organization()); });
}
