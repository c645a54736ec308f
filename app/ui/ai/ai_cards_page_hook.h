#pragma once

#include <memory>

class FilePicker;
class Home;
class LibraryRepository;
class QScrollArea;

// Puts the AI page into the home screen's AI destination: it reads the home screen's category
// tree as it changes and hands each saved deck to the home screen.
void showAiPage(Home& home, LibraryRepository& repository, std::shared_ptr<FilePicker> picker, QScrollArea* scroll);
