/*
 * Shows a deck's questions and answers in one scrolling column above a fixed start button, adding
 * the cards bit by bit. The constructor builds the header and the empty column; fill() then
 * appends cards through buildCard() until they reach far enough below the view. Scrolling, a
 * changed scroll range, a resize and a zero timer all lead back to fill(). The count in built_ is
 * both the number of cards in the column and the index of the next one, so cards are added in deck
 * order, and none is removed here.
 */
#include "ui/library/deck_preview_page.h"

#include "ui/cards/side_content.h"
#include "ui/shell/page_app_bar.h"
#include "ui/shell/assets.h"
#include "ui/shell/back_shortcuts.h"
#include "ui/shell/page_body.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Cards built beyond the bottom of the view, so a scroll finds the next one ready.
constexpr int buildAheadPixels = 800;

// The format is set to plain text because a QLabel otherwise guesses it, and deck text that looks
// like markup would be rendered instead of shown as written.
QLabel* plain(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    return label;
}

}  // namespace

// True only for an unfinished session with at least one attempt or a revealed answer; no session
// at all gives false.
bool DeckOverviewPage::resumes(const std::optional<StudySession>& session) {
    return session && !session->finished() && (session->attempts() >= 1 || session->revealed());
}

// No card is built here: how many are needed depends on the height of the view, which is settled
// only once the page is laid out.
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
    // The column follows the width of the view, so long texts wrap; with the horizontal scrollbar
    // off, they could not be reached otherwise.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    items_ = new QWidget();
    items_->setObjectName(QStringLiteral("overview-items"));
    column_ = new QVBoxLayout(items_);
    column_->setContentsMargins(24, 24, 24, 24);
    column_->setSpacing(0);

    // Item 0: the header.
    auto* header = new QWidget(items_);
    header->setObjectName(QStringLiteral("overview-header"));
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(6);
    headerColumn->addWidget(
        plain(QStringLiteral("Pregled pitanja i odgovora"), Theme::font(Theme::TextStyle::HeadlineSmall), header));
    auto* count = plain(QString::number(document_.cards.size()) +
                            QStringLiteral(" kartica · Pitanja i odgovori prikazani su zajedno."),
                        Theme::font(Theme::TextStyle::BodyMedium), header);
    count->setObjectName(QStringLiteral("overview-count"));
    headerColumn->addWidget(count);
    if (!document_.description.isEmpty()) {
        auto* description = plain(document_.description, Theme::font(Theme::TextStyle::BodyMedium), header);
        description->setObjectName(QStringLiteral("overview-description"));
        description->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        description->setContextMenuPolicy(Qt::DefaultContextMenu);
        headerColumn->addWidget(description);
    }
    column_->addWidget(header);
    column_->addSpacing(20);
    // This stretch must stay the last item. It takes up spare height so that a short deck stays at
    // the top, and fill() finds its insertion point by counting back from it.
    column_->addStretch(1);
    // Handed over once its layout is in place, which QScrollArea needs to size it; the scroll area
    // owns it from here on.
    scroll_->setWidget(items_);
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
    // Leaves room for the footer's side margins of 24 pixels each.
    start_->setMaximumWidth(PageBody::maxContentWidth - 48);
    footerRow->addWidget(start_);
    page->addWidget(footer);

    connect(start_, &QPushButton::clicked, this, &DeckOverviewPage::studyRequested);
    connect(back, &QPushButton::clicked, this, &DeckOverviewPage::requestBack);
    addBackShortcuts(this, BackKeys::BackAndEscape, [this] { requestBack(); });
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fill(); });
    // The range changes when new cards get their real heights or texts wrap anew, which can leave
    // too little built below the view even though nobody scrolled.
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fill(); });
    setFocusProxy(start_);
}

void DeckOverviewPage::requestBack() {
    // Without a stack around the page there is nothing to close, and the call has no effect.
    if (PageStack* stack = PageStack::of(this)) stack->close(this);
}

void DeckOverviewPage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton) {
        requestBack();
        return;
    }
    QWidget::mousePressEvent(event);
}

void DeckOverviewPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A taller view uncovers more of the column without moving the scrollbar, so the need for
    // cards is checked here too.
    fill();
}

// Can be called at any time and as often as wanted: it returns at once when every card is built or
// the view has no height yet.
void DeckOverviewPage::fill() {
    const int total = int(document_.cards.size());
    if (built_ >= total) return;
    const int viewHeight = scroll_->viewport()->height();
    if (viewHeight <= 0) return;
    // Scrolled to 1000 in a view 600 high, cards are wanted down to 1000 + 600 + 800 = 2400.
    const int wanted = scroll_->verticalScrollBar()->value() + viewHeight + buildAheadPixels;
    // Heights of new cards are known only after layout: build a few, let the layout settle, and
    // come back through rangeChanged while more are needed.
    int added = 0;
    while (built_ < total && added < 4) {
        // The item before the stretch is the last card; with no card yet it would be the spacer,
        // hence the separate case. A card added in this same pass is not laid out, so its bottom
        // tells nothing yet, and the limit of 4 ends the pass instead.
        const int bottom = built_ == 0 ? 0 : column_->itemAt(column_->count() - 2)->geometry().bottom();
        if (built_ > 0 && bottom > wanted) break;
        // The last index is the stretch, so the new card goes in just before it.
        column_->insertWidget(column_->count() - 1, buildCard(built_));
        ++built_;
        ++added;
    }
    // Runs again from the event loop, giving the layout a chance to place the new cards first. The
    // chain ends with a pass that adds nothing, and having the page as context drops the call if
    // the page is destroyed meanwhile.
    if (added > 0) QTimer::singleShot(0, this, [this] { fill(); });
}

// Builds the card at a zero-based index, titled one higher, and leaves placing it to fill(). The
// index must be below the number of cards.
QWidget* DeckOverviewPage::buildCard(int index) {
    const SkribCard& card = document_.cards[index];
    auto* item = new QWidget(items_);
    auto* outer = new QVBoxLayout(item);
    // The bottom margin is the gap between cards, as the column itself has no spacing.
    outer->setContentsMargins(0, 0, 0, 16);
    auto* frame = new QFrame(item);
    Theme::makeCard(frame);
    frame->setObjectName(QStringLiteral("overview-") + card.id);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    column->addWidget(plain(QStringLiteral("Kartica ") + QString::number(index + 1),
                            Theme::font(Theme::TextStyle::TitleMedium), frame));
    column->addWidget(plain(QStringLiteral("Pitanje"), Theme::font(Theme::TextStyle::LabelLarge), frame));
    column->addWidget(new SideContent(card.question, QStringLiteral("Pitanje"), frame));
    auto* divider = new QFrame(frame);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("overview-divider"));
    column->addWidget(divider);
    column->addWidget(plain(QStringLiteral("Odgovor"), Theme::font(Theme::TextStyle::LabelLarge), frame));
    column->addWidget(new AnswerPanel(new SideContent(card.answer, QStringLiteral("Odgovor")), 16, frame));
    outer->addWidget(frame);
    return item;
}
