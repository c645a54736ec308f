#include "engine.h"

Engine::Engine(EngineProject project, QObject* parent)
    : QObject(parent), project_(std::move(project)), link_(std::make_unique<MessengerLink>()),
      loader_(std::make_unique<AppLoader>()) {
    connect(loader_.get(), &AppLoader::firstFrameReady, this, &Engine::firstFrameReady);
}

Engine::~Engine() {
    // The application's screens go first, while the link they talk over still exists.
    loader_.reset();
}

bool Engine::start(QWidget* parent) {
    return loader_->start(project_.libraryPath, project_.arguments, link_->appSide(), parent);
}

void Engine::forceRedraw() { loader_->renderFrameIfHidden(); }
