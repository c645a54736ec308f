/*
 * Shows a deck's questions and answers in a scrolling list above a fixed start button. The
 * constructor copies the deck and gives PreviewRows a builder; the list calls it for a row when
 * that row is needed, which leads to buildHeader() or buildCard(). Rows can be destroyed and built
 * again while the user scrolls, so both builders work from the stored deck and keep nothing in the
 * widgets. The page leaves in one way by itself, through requestBack(); a click on the start
 * button is only signalled.
 */
#include "ui/library/deck_overview_page.h"

#include "domain/croatian_count.h"
#include "ui/cards/side_content.h"
#include "ui/library/deck_preview_rows.h"
#include "ui/shell/page_app_bar.h"
#include "ui/shell/assets.h"
#include "ui/shell/back_shortcuts.h"
#include "ui/shell/page_body.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/plain_label.h"
#include "ui/shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

// A saved session that was opened but has neither an attempt nor a revealed answer does not count
// as begun, and neither does a finished one.
bool DeckOverviewPage::resumes(const std::optional<StudySession>& session) {
    return session && !session->finished() && (session->attempts() >= 1 || session->revealed());
}

// The deck is copied into document_ because the row builder reads it long after the constructor
// has returned. `resume` affects nothing but the text of the start button.
DeckOverviewPage::DeckOverviewPage(const SkribDocument& document, bool resume, QWidget* parent)
    : QWidget(parent), document_(document) {
    setObjectName(QStringLiteral("deck-overview"));
    setAutoFillBackground(true);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    const PageAppBar bar = makePageAppBar(document_.title, this);
    QPushButton* back = bar.back;
    page->addWidget(bar.bar);

    scroll_ = new QScrollArea();
    scroll_->setObjectName(QStringLiteral("overview-list"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Item 0 is the header, item i the card i.
    rows_ = new PreviewRows(
        int(document_.cards.size()) + 1,
        [this](int index, QWidget* parent) { return index == 0 ? buildHeader(parent) : buildCard(index - 1, parent); },
        scroll_);
    rows_->setObjectName(QStringLiteral("overview-items"));
    page->addWidget(new PageBody(scroll_, this), 1);

    // The start button stays at the bottom, clear of the list.
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("overview-footer"));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(24, 8, 24, 16);
    start_ = Theme::filledButton(resume ? QStringLiteral("Nastavi testiranje") : QStringLiteral("Započni testiranje"),
                                 footer);
    start_->setObjectName(QStringLiteral("overview-start-study"));
    start_->setIcon(Assets::icon(QStringLiteral("play_arrow"), Theme::scheme().onPrimary));
    // The 48 is the footer's left and right margins of 24 each, so button and margins together
    // stay within the content width.
    start_->setMaximumWidth(PageBody::maxContentWidth - 48);
    footerRow->addWidget(start_);
    page->addWidget(footer);

    // Passed on as a signal: nothing in this class closes the page for it, unlike the back action
    // below.
    connect(start_, &QPushButton::clicked, this, &DeckOverviewPage::studyRequested);
    connect(back, &QPushButton::clicked, this, &DeckOverviewPage::requestBack);
    addBackShortcuts(this, BackKeys::BackAndEscape, [this] { requestBack(); });
    // Focus given to the page lands on the start button, so the keyboard can start the study at
    // once.
    setFocusProxy(start_);
}

void DeckOverviewPage::requestBack() {
    // Does nothing while the page is in no stack.
    if (PageStack* stack = PageStack::of(this)) stack->close(this);
}

void DeckOverviewPage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton) {
        // Handled here and not passed to the base class, which would ignore the event and let it
        // travel on to the parent widget.
        requestBack();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Row 0 is the header and is taken off the count; before any row is built the lower bound gives 0
// instead of -1.
int DeckOverviewPage::builtCards() const { return std::max(0, rows_->builtCount() - 1); }

QWidget* DeckOverviewPage::buildHeader(QWidget* parent) {
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("overview-header"));
    auto* headerColumn = new QVBoxLayout(header);
    // The list stacks its rows without gaps, so the 20 pixels above the first card belong to the
    // header's own height.
    headerColumn->setContentsMargins(0, 0, 0, 20);
    headerColumn->setSpacing(6);
    headerColumn->addWidget(
        plainLabel(QStringLiteral("Pregled pitanja i odgovora"), header, Theme::font(Theme::TextStyle::HeadlineSmall)));
    auto* count = plainLabel(croatianCount(document_.cards.size(), u"kartica", u"kartice", u"kartica") +
                                 QStringLiteral(" · Pitanja i odgovori prikazani su zajedno."),
                             header, Theme::font(Theme::TextStyle::BodyMedium));
    count->setObjectName(QStringLiteral("overview-count"));
    headerColumn->addWidget(count);
    if (!document_.description.isEmpty()) {
        auto* description = plainLabel(document_.description, header, Theme::font(Theme::TextStyle::BodyMedium));
        description->setObjectName(QStringLiteral("overview-description"));
        description->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        description->setContextMenuPolicy(Qt::DefaultContextMenu);
        headerColumn->addWidget(description);
    }
    return header;
}

// `index` counts cards, not rows: card 0 sits in row 1 and is titled "Kartica 1". It must lie
// within the deck, as it is not checked here. The widget is returned without being shown, since
// the list measures, places and shows its rows itself.
QWidget* DeckOverviewPage::buildCard(int index, QWidget* parent) {
    const SkribCard& card = document_.cards[index];
    auto* item = new QWidget(parent);
    auto* outer = new QVBoxLayout(item);
    // The gap between cards lies inside the row but outside the frame, so the measured row height
    // includes it.
    outer->setContentsMargins(0, 0, 0, 16);
    auto* frame = new QFrame(item);
    Theme::makeCard(frame);
    // Named by card id, not by position; the name can be found only while the row exists.
    frame->setObjectName(QStringLiteral("overview-") + card.id);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    column->addWidget(plainLabel(QStringLiteral("Kartica ") + QString::number(index + 1), frame,
                                 Theme::font(Theme::TextStyle::TitleMedium)));
    column->addWidget(plainLabel(QStringLiteral("Pitanje"), frame, Theme::font(Theme::TextStyle::LabelLarge)));
    column->addWidget(new SideContent(card.question, QStringLiteral("Pitanje"), frame));
    auto* divider = new QFrame(frame);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("overview-divider"));
    column->addWidget(divider);
    column->addWidget(plainLabel(QStringLiteral("Odgovor"), frame, Theme::font(Theme::TextStyle::LabelLarge)));
    column->addWidget(new AnswerPanel(new SideContent(card.answer, QStringLiteral("Odgovor")), 16, frame));
    outer->addWidget(frame);
    return item;
}
