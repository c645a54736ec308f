/*
 * Shows a title and a note that depend only on the project's generation mode. The constructor
 * builds the two labels once, and refresh() fills them through titleFor() and noteFor(), which are
 * static and need no panel. There are no controls here, so nothing is reported back to the page.
 */
#include "ui/ai/ai_pending_panel.h"

#include "ui/shell/theme.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

AiPendingPanel::AiPendingPanel(AiCardsProject* project, QWidget* parent) : AiGenerationPanel(parent), project_(project) {
    setObjectName(QStringLiteral("ai-generation-panel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new QFrame(this);
    Theme::makeCard(card);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(8);
    title_ = new QLabel(card);
    title_->setObjectName(QStringLiteral("ai-panel-title"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Theme::font(Theme::TextStyle::TitleLarge));
    note_ = new QLabel(card);
    note_->setObjectName(QStringLiteral("ai-panel-note"));
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    column->addWidget(title_);
    column->addWidget(note_);
    // Must come last: refresh() writes to both labels.
    refresh(false);
}

void AiPendingPanel::setProject(AiCardsProject* project) {
    project_ = project;
    refresh(false);
}

// The busy flag is ignored because there is nothing to disable. Without a project the mode is
// empty, which gives the ChatGPT texts for manual transfer.
void AiPendingPanel::refresh(bool) {
    const QString mode = project_ ? project_->generationMode : QString();
    title_->setText(titleFor(mode));
    note_->setText(noteFor(mode));
}

// The connected modes are compared whole before the prefix test, since "gemini_connected" also
// starts with "gemini_". What remains counts as manual: "gemini_manual" gives "Gemini uz ručni
// prijenos", and an unknown mode gives the ChatGPT title.
QString AiPendingPanel::titleFor(const QString& mode) {
    if (mode == u"gemini_connected") return QStringLiteral("Generiranje Google računom");
    if (mode == u"connected") return QStringLiteral("Generiranje povezanim računom");
    return (mode.startsWith(u"gemini_") ? QStringLiteral("Gemini") : QStringLiteral("ChatGPT")) +
           QStringLiteral(" uz ručni prijenos");
}

// Follows the same order of tests as titleFor(), so title and note agree on the mode; a new mode
// needs a branch in both.
QString AiPendingPanel::noteFor(const QString& mode) {
    if (mode == u"gemini_connected")
        return QStringLiteral("Google prijava koristi pristup i kvote Gemini API-ja. Kvote i pretplata iz aplikacije "
                              "Gemini ne prenose se automatski.");
    if (mode == u"connected")
        return QStringLiteral("Povezivanje je dostupno samo računima i aplikacijama kojima je odobreno korištenje "
                              "ChatGPT plana. Besplatni račun koristi ručni prijenos.");
    const QString provider = mode.startsWith(u"gemini_") ? QStringLiteral("Gemini") : QStringLiteral("ChatGPT");
    return QStringLiteral("Radi i uz besplatni ") + provider +
           QStringLiteral(" račun, unutar njegovih ograničenja. Kopiraj upute i tekst, pošalji ih u ") + provider +
           QStringLiteral(", pa vrati cijeli odgovor.");
}
