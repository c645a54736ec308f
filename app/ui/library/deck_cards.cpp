/*
 * Builds the three kinds of deck card as plain widget trees: standard with progress and large
 * buttons, compact with icons only, details with size, date and category path. Each starts from
 * the same named frame, adds artwork and texts, and wires its buttons to the callbacks in
 * DeckCardActions. A card holds no state that is updated later; to show a new size, session or
 * width arrangement, the caller builds another card.
 */
#include "ui/library/deck_cards.h"

#include "domain/croatian_count.h"
#include "ui/library/deck_artwork.h"
#include "ui/library/deck_grid.h"
#include "ui/shell/elided_text.h"
#include "ui/shell/assets.h"
#include "ui/shell/plain_label.h"
#include "ui/shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace deck_cards {

namespace {

// What is no longer remaining counts as learned: a session of 20 with 5 remaining gives 15.
int learnedOf(const StudySession& session) { return session.total() - int(session.remaining().size()); }

// The deck's id makes the frame's name distinct. The names inside, such as "deck-title", repeat
// from card to card, so look them up within one frame.
QFrame* cardFrame(const SkribDocument& deck, QWidget* parent) {
    auto* frame = new QFrame(parent);
    Theme::makeCard(frame);
    frame->setObjectName(QStringLiteral("deck-card-") + deck.id);
    frame->setAccessibleName(deck.title);
    return frame;
}

QIcon icon(const char* name, const QColor& colour) { return Assets::icon(QString::fromLatin1(name), colour); }

// A small icon button with its tooltip, which calls `action` with the deck.
QPushButton* iconButton(const char* iconName, const QString& tooltip, const char* objectName,
                        const std::function<void(const SkribDocument&)>& action, const SkribDocument& deck, int edge,
                        QWidget* parent) {
    auto* button = Theme::textButton(QString(), parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setIcon(icon(iconName, Theme::scheme().primary));
    // Leaves 8 px around the icon on each side: 24 px in a 40 px button, 16 px in a 32 px one.
    button->setIconSize(QSize(edge - 16, edge - 16));
    button->setFixedSize(edge, edge);
    // The theme's smallest text button is wider than an icon button: it keeps its edge.
    button->setStyleSheet(QStringLiteral("QPushButton { min-width: 0px; min-height: 0px; padding: 0px; }"));
    // Qt shows a tooltip that looks like markup as rich text, so the text is escaped; the
    // accessible name is plain and is left as it is.
    button->setToolTip(tooltip.toHtmlEscaped());
    button->setAccessibleName(tooltip);
    // Both are captured by value: the click may come long after the caller's references have gone.
    // An empty callback makes the button do nothing.
    QObject::connect(button, &QPushButton::clicked, button, [action, deck] {
        if (action) action(deck);
    });
    return button;
}

// The same wiring as in iconButton, for the buttons with a text, which are styled by their
// callers.
void connectAction(QPushButton* button, const std::function<void(const SkribDocument&)>& action,
                   const SkribDocument& deck) {
    QObject::connect(button, &QPushButton::clicked, button, [action, deck] {
        if (action) action(deck);
    });
}

// The four icon buttons of the compact and details cards, in their order.
QHBoxLayout* iconRow(const SkribDocument& deck, const DeckCardActions& actions, int edge, QWidget* parent) {
    // Made without a parent: the caller must add the row to a layout, which then owns it. The
    // buttons belong to `parent` from the start.
    auto* row = new QHBoxLayout();
    row->setSpacing(2);
    // The leading stretch keeps the icons at the right end of the row.
    row->addStretch(1);
    row->addWidget(iconButton("book", previewText, "deck-preview", actions.preview, deck, edge, parent));
    row->addWidget(iconButton("play_arrow", QStringLiteral("Uči"), "deck-study", actions.study, deck, edge, parent));
    row->addWidget(iconButton("edit_pencil", QStringLiteral("Uredi"), "deck-edit", actions.edit, deck, edge, parent));
    row->addWidget(iconButton("content_copy", copyTooltip, "deck-copy", actions.copy, deck, edge, parent));
    return row;
}

// The three forms are those Croatian uses after numbers such as 1, 3 and 5: "1 kartica", "3
// kartice", "5 kartica".
QString cardCount(const SkribDocument& deck) {
    return croatianCount(deck.cards.size(), u"kartica", u"kartice", u"kartica");
}

}  // namespace

// With 15 of 20 learned this reads "15 / 20 naučeno".
QString learnedText(const StudySession& session) {
    return QStringLiteral("%1 / %2 naučeno").arg(learnedOf(session)).arg(session.total());
}

// An empty session counts as complete, which also avoids dividing by zero. The result stays within
// 0 and 1 even if the session's counts disagree, so the progress bar never gets a value outside
// its range.
double learnedFraction(const StudySession& session) {
    if (session.total() <= 0) return 1.0;
    return std::clamp(double(learnedOf(session)) / session.total(), 0.0, 1.0);
}

// `session` may be null, which leaves out the progress bar and its text. It is read only during
// this call, while the deck is copied into the buttons' connections.
QFrame* standard(const SkribDocument& deck, const StudySession* session, const DeckCardActions& actions,
                 QWidget* parent) {
    QFrame* frame = cardFrame(deck, parent);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    top->addWidget(new DeckArtwork(deck, 56, frame), 0, Qt::AlignVCenter);
    auto* text = new QVBoxLayout();
    text->setSpacing(4);
    QFont titleFont = Theme::font(16, 700);
    auto* title = new ElidedText(deck.title, titleFont, 2, frame);
    title->setObjectName(QStringLiteral("deck-title"));
    text->addWidget(title);
    auto* count = plainLabel(cardCount(deck), frame, Theme::TextStyle::BodySmall);
    count->setObjectName(QStringLiteral("deck-count"));
    text->addWidget(count);
    if (session) {
        auto* bar = new QProgressBar(frame);
        bar->setObjectName(QStringLiteral("deck-progress"));
        // The bar takes whole numbers, so the fraction is scaled to thousandths: 1 of 3 learned
        // gives 0.333 and a value of 333.
        bar->setRange(0, 1000);
        bar->setValue(int(std::lround(learnedFraction(*session) * 1000)));
        bar->setTextVisible(false);
        text->addWidget(bar);
        auto* learned = plainLabel(learnedText(*session), frame, Theme::TextStyle::BodySmall);
        learned->setObjectName(QStringLiteral("deck-learned"));
        text->addWidget(learned);
    }
    // The only stretch in this row: the texts take the width left by the artwork and the copy
    // button, and long titles are elided within it.
    top->addLayout(text, 1);
    top->addWidget(iconButton("content_copy", copyTooltip, "deck-copy", actions.copy, deck, 40, frame), 0,
                   Qt::AlignTop);
    column->addLayout(top);
    // Takes the spare height, so the buttons sit at the bottom edge whether or not the card has a
    // second title line or a progress bar.
    column->addStretch(1);

    auto* preview = Theme::textButton(previewText, frame);
    preview->setObjectName(QStringLiteral("deck-preview"));
    preview->setIcon(icon("book", Theme::scheme().primary));
    connectAction(preview, actions.preview, deck);
    column->addWidget(preview, 0, Qt::AlignLeft);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    // A finished session still shows its full bar, but its button reads "Uči", as for a deck never
    // studied; "Nastavi" is for a run with something left.
    const bool inProgress = session && !session->finished();
    auto* study = Theme::filledButton(inProgress ? QStringLiteral("Nastavi") : QStringLiteral("Uči"), frame);
    study->setObjectName(QStringLiteral("deck-study"));
    study->setIcon(icon("play_arrow", Theme::scheme().onPrimary));
    connectAction(study, actions.study, deck);
    auto* edit = Theme::outlinedButton(QStringLiteral("Uredi"), frame);
    edit->setObjectName(QStringLiteral("deck-edit"));
    edit->setIcon(icon("edit_pencil", Theme::scheme().primary));
    connectAction(edit, actions.edit, deck);
    // Clears any minimum width set on the widgets themselves, so that they can shrink with a
    // narrow card; the equal stretches below share out the row.
    for (QPushButton* b : {study, edit}) b->setMinimumWidth(0);
    buttons->addWidget(study, 1);
    buttons->addWidget(edit, 1);
    column->addLayout(buttons);
    return frame;
}

// Takes no session and so shows no progress, and its four actions are icons of 32 px to save
// height and width.
QFrame* compact(const SkribDocument& deck, const DeckCardActions& actions, QWidget* parent) {
    QFrame* frame = cardFrame(deck, parent);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 12, 12, 10);
    column->setSpacing(6);
    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    top->addWidget(new DeckArtwork(deck, 40, frame), 0, Qt::AlignVCenter);
    auto* text = new QVBoxLayout();
    text->setSpacing(2);
    QFont titleFont = Theme::font(Theme::TextStyle::BodyMedium);
    titleFont.setBold(true);
    auto* title = new ElidedText(deck.title, titleFont, 2, frame);
    title->setObjectName(QStringLiteral("deck-title"));
    text->addWidget(title);
    auto* count = plainLabel(cardCount(deck), frame, Theme::TextStyle::BodySmall);
    count->setObjectName(QStringLiteral("deck-count"));
    text->addWidget(count);
    top->addLayout(text, 1);
    column->addLayout(top);
    column->addStretch(1);
    column->addLayout(iconRow(deck, actions, 32, frame));
    return frame;
}

// The arrangement is fixed when the card is built: `width` is compared once, and a card exactly at
// the limit counts as wide. Crossing the limit later takes a new card.
QFrame* details(const SkribDocument& deck, const DeckDetails& labels, const DeckCardActions& actions, double width,
                QWidget* parent) {
    const bool narrow = width < deck_grid::narrowDetailsWidth;
    QFrame* frame = cardFrame(deck, parent);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    top->addWidget(new DeckArtwork(deck, 54, frame), 0, Qt::AlignVCenter);
    auto* text = new QVBoxLayout();
    text->setSpacing(2);
    auto* title = new ElidedText(deck.title, Theme::font(Theme::TextStyle::TitleMedium), 2, frame);
    title->setObjectName(QStringLiteral("deck-title"));
    text->addWidget(title);
    // The size is text prepared by the caller, so it may still be a placeholder: "5 kartica • … •
    // " and then the date.
    const QString line = cardCount(deck) + QStringLiteral(" • ") + labels.size + QStringLiteral(" • ") + labels.created;
    // The same facts wrap sooner in a narrow card, hence up to four lines there instead of two.
    auto* facts = new ElidedText(line, Theme::font(Theme::TextStyle::BodySmall), narrow ? 4 : 2, frame);
    facts->setObjectName(QStringLiteral("deck-facts"));
    text->addWidget(facts);
    auto* path = new ElidedText(labels.categoryPath, Theme::font(Theme::TextStyle::BodySmall), 1, frame);
    path->setObjectName(QStringLiteral("deck-category"));
    text->addWidget(path);
    top->addLayout(text, 1);
    // Made once before the choice; each branch adds it to exactly one layout, below the texts when
    // narrow and beside them when wide.
    QHBoxLayout* icons = iconRow(deck, actions, 40, frame);
    if (narrow) {
        column->addLayout(top);
        column->addStretch(1);
        column->addLayout(icons);
    } else {
        top->addLayout(icons);
        // Equal stretches above and below keep the single row centred in the card's height.
        column->addStretch(1);
        column->addLayout(top);
        column->addStretch(1);
    }
    return frame;
}

}  // namespace deck_cards
