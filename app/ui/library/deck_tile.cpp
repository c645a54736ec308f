/*
 * Builds a deck's card once, in the constructor, from the values it is given: a head with picture
 * and title, the text lines, then a wrapping row of buttons. Each button only calls the matching
 * function of the Actions passed in, so the tile itself changes no deck. Nothing here updates a
 * tile later; showing a changed deck or session takes a new one.
 */
#include "ui/library/deck_tile.h"

#include "domain/croatian_count.h"
#include "ui/library/deck_artwork.h"
#include "ui/library/library_dialog.h"
#include "ui/shell/assets.h"
#include "ui/shell/flow_layout.h"
#include "ui/shell/theme.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The day is taken after the change to local time, so 23:30 UTC counts as the next day where
// clocks are an hour ahead. Day and month get no leading zero: 5 March 2024 ends in "5.3.2024."
QString changedLine(const UtcTime& time) {
    const QDate day = time.toDateTime().toLocalTime().date();
    return QStringLiteral("Izmjena: %1.%2.%3.").arg(day.day()).arg(day.month()).arg(day.year());
}

// The program's own icons in the text buttons' colour, made once for every tile: a library shows
// hundreds of tiles with five each.
QIcon actionIcon(const QString& name) {
    static QHash<QString, QIcon> made;
    const QColor ink = Theme::scheme().primary;
    // The colour is part of the key, so after a change of scheme new tiles get icons in the new
    // colour instead of the ones made before.
    const QString key = name + QLatin1Char('/') + ink.name(QColor::HexArgb);
    auto it = made.constFind(key);
    if (it == made.constEnd()) it = made.insert(key, Assets::icon(name, ink));
    return *it;
}

}  // namespace

DeckTile::DeckTile(const SkribDocument& deck, const std::optional<StudySession>& session, Actions actions,
                   const Artwork& artwork, QWidget* parent)
    : QFrame(parent), title_(deck.title) {
    setObjectName(QStringLiteral("deck-tile-") + deck.id);
    Theme::makeCard(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);

    auto* head = new QHBoxLayout();
    head->setSpacing(12);
    // A supplied artwork function gets the tile as parent and must set its own size and name; only
    // the built-in picture has them set here.
    if (artwork) {
        head->addWidget(artwork(deck, 64, this));
    } else {
        auto* art = new DeckArtwork(deck, 64, this);
        art->setObjectName(QStringLiteral("deck-artwork"));
        art->setFixedSize(64, 64);
        head->addWidget(art);
    }
    QLabel* title = plainLabel(deck.title, this, LabelLines::wrapped);
    title->setObjectName(QStringLiteral("deck-title"));
    QFont bold = Theme::font(Theme::TextStyle::TitleMedium);
    bold.setBold(true);
    title->setFont(bold);
    head->addWidget(title, 1);
    column->addLayout(head);

    // Without a category the bullet goes too, so the line never ends in a separator.
    lines_ << croatianCount(deck.cards.size(), u"kartica", u"kartice", u"kartica") +
                  (deck.category.isEmpty() ? QString() : QStringLiteral(" • ") + deck.category);
    lines_ << changedLine(deck.updatedAt);
    if (session) {
        // Learned cards are those no longer remaining: a total of 10 with 3 remaining reads "7 /
        // 10 naučeno". With none remaining, "Završeno" follows.
        const qsizetype known = session->total() - session->remaining().size();
        lines_ << QString::number(known) + QStringLiteral(" / ") + QString::number(session->total()) +
                      QStringLiteral(" naučeno") +
                      (session->remaining().isEmpty() ? QStringLiteral(" • Završeno") : QString());
    }
    for (const QString& line : std::as_const(lines_)) {
        QLabel* label = plainLabel(line, this);
        label->setObjectName(QStringLiteral("deck-line"));
        label->setFont(Theme::font(Theme::TextStyle::BodySmall));
        column->addWidget(label);
    }

    // The controls wrap onto further lines in a narrow tile.
    auto* row = new FlowLayout(nullptr, 6, 6);
    // The button gets its parent explicitly, as the row has none until it joins the column at the
    // end.
    const auto add = [&](QPushButton* b, const QString& name, const std::function<void()>& run) {
        b->setObjectName(name);
        b->setParent(this);
        row->addWidget(b);
        // The function is captured by copy, because the actions parameter is gone once the
        // constructor returns. An unset action leaves a button that does nothing.
        connect(b, &QPushButton::clicked, this, [run] {
            if (run) run();
        });
    };
    // A finished session counts as not going, so its button reads "Uči", as it does without a
    // session.
    const bool going = session && !session->remaining().isEmpty();
    add(Theme::filledButton(going ? QStringLiteral("Nastavi učiti") : QStringLiteral("Uči")),
        QStringLiteral("deck-study"), actions.study);
    add(Theme::outlinedButton(QStringLiteral("Pregled pitanja i odgovora")), QStringLiteral("deck-overview-") + deck.id,
        actions.preview);
    add(Theme::outlinedButton(QStringLiteral("Uredi")), QStringLiteral("deck-edit"), actions.edit);
    add(Theme::outlinedButton(QStringLiteral("Poništi napredak")), QStringLiteral("deck-reset-") + deck.id,
        actions.reset);
    const auto icon = [&](const QString& tooltip, const QString& picture, const QString& name,
                          const std::function<void()>& run) {
        QPushButton* b = Theme::textButton(QString());
        b->setIcon(actionIcon(picture));
        b->setIconSize(QSize(18, 18));
        b->setToolTip(tooltip.toHtmlEscaped());
        // These buttons show no text, so the accessible name is what a screen reader can announce.
        b->setAccessibleName(tooltip);
        add(b, name, run);
    };
    icon(QStringLiteral("Izradi kopiju skupa"), QStringLiteral("content_copy"), QStringLiteral("deck-copy"),
         actions.duplicate);
    icon(QStringLiteral("Premjesti skup"), QStringLiteral("arrow_forward"), QStringLiteral("deck-move"), actions.move);
    icon(QStringLiteral("Podijeli"), QStringLiteral("share"), QStringLiteral("deck-share"), actions.share);
    icon(QStringLiteral("Izvezi .skribbet"), QStringLiteral("download"), QStringLiteral("deck-export"),
         actions.exportFile);
    icon(QStringLiteral("Obriši skup"), QStringLiteral("delete"), QStringLiteral("deck-delete"), actions.remove);
    column->addLayout(row);
}

// Looks up by object name, and gives null when none matches; the preview and reset names end in
// the deck's id, the others are the same on every tile.
QPushButton* DeckTile::button(const QString& name) const { return findChild<QPushButton*>(name); }
