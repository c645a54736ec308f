#pragma once

#include "domain/skrib_document.h"
#include "domain/study_session.h"

#include <QWidget>

#include <optional>

class PreviewRows;
class QPushButton;
class QScrollArea;

// A whole deck to read before studying it: every question with its answer, one card after another,
// and a button that closes the page asking to study. The cards are built as they scroll into view
// and dropped again far from it, so a deck of 2000 cards opens, scrolls and closes as fast as a small
// one and holds only a few screens of cards. The page only reads.
class DeckOverviewPage : public QWidget {
    Q_OBJECT
public:
    DeckOverviewPage(const SkribDocument& document, bool resume, QWidget* parent = nullptr);

    // A run the user has begun: cards left, and an answer given or the answer shown.
    static bool resumes(const std::optional<StudySession>& session);

    const SkribDocument& document() const { return document_; }
    QPushButton* startButton() const { return start_; }
    QScrollArea* list() const { return scroll_; }
    // Cards reached so far, from the first (whether their rows exist now or were dropped).
    int builtCards() const;
    // Closes the page without a result (the back action).
    void requestBack();

signals:
    // The start button: close with the request to study.
    void studyRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildCard(int index, QWidget* parent);

    SkribDocument document_;
    QScrollArea* scroll_;
    PreviewRows* rows_;
    QPushButton* start_;
};
