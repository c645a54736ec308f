#pragma once

#include "domain/skrib_document.h"

#include <QFuture>

#include <functional>
#include <memory>

class FilePicker;
class HomeController;
class LibraryRepository;
class QScrollArea;

// Puts the AI page into the home screen's AI destination: it reads the home controller's category
// tree as it changes and hands each saved deck to `showSavedDeck`.
void showAiPage(HomeController& controller, LibraryRepository& repository, std::shared_ptr<FilePicker> picker,
                QScrollArea* scroll, std::function<QFuture<void>(const SkribDocument&)> showSavedDeck);
