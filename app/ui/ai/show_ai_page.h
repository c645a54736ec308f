#pragma once

#include "domain/skrib_document.h"

#include <QFuture>

#include <functional>
#include <memory>

class FilePicker;
class LibraryRepository;
class LibraryState;
class QScrollArea;

// Puts the AI page into `scroll` (the home screen's AI destination): it reads the library's
// category tree as it changes and hands each saved deck to `showSavedDeck`.
void showAiPage(const LibraryState& library, LibraryRepository& repository, std::shared_ptr<FilePicker> picker,
                QScrollArea* scroll, std::function<QFuture<void>(const SkribDocument&)> showSavedDeck);

// Runs `leave` once the AI page in `scroll` lets the learner go (it asks about unsaved edits), at
// once when `scroll` holds none.
void leaveAiPage(QScrollArea* scroll, std::function<void()> leave);
