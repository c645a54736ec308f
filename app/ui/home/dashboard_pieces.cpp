/*
 * Builds the widgets of the home dashboards: headings, storage notices, session cards, tappable
 * cards and the quick-action grid. The free functions return ready widgets made from a deck and
 * its study session, read once at that moment, so a changed session needs a new card. Clicks leave
 * through the callbacks given by the caller, and an empty callback makes the click do nothing. The
 * grid places its cards by hand, without a layout, and uses the same column rules for measuring
 * and for placing.
 */
#include "ui/home/dashboard_pieces.h"

#include "ui/home/dashboard_layout.h"
#include "ui/library/deck_artwork.h"
#include "ui/shell/assets.h"
#include "ui/shell/modal_overlay.h"
#include "ui/shell/pixel_snap.h"
#include "ui/shell/plain_label.h"
#include "ui/shell/theme.h"
#include "ui/study/knowledge_chart.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>

#include <cmath>

namespace dashboard {

namespace {

QFont bold(Theme::TextStyle style) {
    QFont f = Theme::font(style);
    f.setBold(true);
    return f;
}

// Title and action on one line, or on two when the line is too narrow.
class Heading : public QWidget {
public:
    // The action may be null, which leaves a heading with only a title. Otherwise the heading
    // becomes the button's parent and deletes it with itself.
    Heading(const QString& title, QPushButton* action, QWidget* parent) : QWidget(parent), action_(action) {
        setObjectName(QStringLiteral("destination-heading"));
        box_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        box_->setContentsMargins(0, 26, 0, 14);
        box_->setSpacing(8);
        title_ = plainLabel(title, this, bold(Theme::TextStyle::TitleLarge));
        title_->setObjectName(QStringLiteral("heading-title"));
        title_->setAccessibleName(title);
        box_->addWidget(title_, 1);
        if (action_) {
            action_->setParent(this);
            box_->addWidget(action_, 0, Qt::AlignRight | Qt::AlignVCenter);
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (!action_) return;
        // Measures the title's text rather than its label, whose width depends on the current
        // direction. The 8 is the box's spacing: a 200 pixel title and a 120 pixel button need
        // 328, so a heading 320 wide stacks them.
        const int needed = title_->fontMetrics().horizontalAdvance(title_->text()) + 8 + action_->sizeHint().width();
        const auto direction = needed > width() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        // The layout is touched only when the direction flips, not on every resize.
        if (box_->direction() != direction) {
            box_->setDirection(direction);
            // The alignment changes with the direction: stacked, the button stands at the left
            // under the title; on one line it goes back to the right edge.
            box_->setAlignment(
                action_, direction == QBoxLayout::TopToBottom ? Qt::AlignLeft : Qt::AlignRight | Qt::AlignVCenter);
        }
    }

private:
    QBoxLayout* box_;
    QLabel* title_;
    QPushButton* action_;
};

QFrame* containerCard(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setAttribute(Qt::WA_StyledBackground, true);
    const Theme::Scheme& s = Theme::scheme();
    // Falls back to the primary colour when the scheme has no container colour.
    const QColor fill = s.primaryContainer.isValid() ? s.primaryContainer : s.primary;
    // The style sheet selects the frame by this name, which keeps the fill off the labels inside
    // it. Renaming the frame would drop its background, so the per-deck name goes on the box
    // around the card.
    frame->setObjectName(QStringLiteral("continue-card"));
    frame->setStyleSheet(
        QStringLiteral("QFrame#continue-card { background: %1; border-radius: 20px; }").arg(fill.name()));
    return frame;
}

// Counts what is no longer remaining: 20 cards with 5 remaining give 15.
int learned(const StudySession& session) { return session.total() - int(session.remaining().size()); }

QProgressBar* learnedBar(const StudySession& session, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("continue-progress"));
    // A thousand steps let small progress show in a large deck: 1 of 300 gives 3, where a
    // percentage would round to 0.
    bar->setRange(0, 1000);
    // An empty session counts as complete, which also avoids dividing by zero. The clamp keeps the
    // bar in range if the counts disagree.
    const double fraction =
        session.total() <= 0 ? 1.0 : std::clamp(double(learned(session)) / session.total(), 0.0, 1.0);
    bar->setValue(int(std::lround(fraction * 1000)));
    bar->setTextVisible(false);
    return bar;
}

// The height follows the text scale: 124 at 1.0 and 154 at 1.5.
KnowledgeChart* chart(const SkribDocument& deck, const StudySession& session, double textScale, QWidget* parent) {
    auto* view = new KnowledgeChart(session, dashboard_layout::knowledgeChartHeight(textScale), true, parent);
    view->setObjectName(QStringLiteral("progress-knowledge-chart-") + deck.id);
    return view;
}

// The card's own margin below it, outside the card.
QWidget* withSpaceBelow(QWidget* card, QWidget* parent) {
    // The caller gets this box, not the card. The card becomes its child, so deleting the box
    // deletes both.
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 12);
    card->setParent(box);
    column->addWidget(card);
    return box;
}

}  // namespace

QWidget* heading(const QString& title, QPushButton* action, QWidget* parent) {
    return new Heading(title, action, parent);
}

// The box is returned even when there are no warnings, but hidden, so a caller can add it to a
// layout without a check and it takes no room there.
QWidget* notices(const QStringList& warnings, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("storage-notices"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (const QString& warning : warnings) {
        QLabel* line = plainLabel(warning, box, Theme::font(Theme::TextStyle::BodyMedium));
        line->setObjectName(QStringLiteral("storage-notice"));
        line->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().error.name()));
        column->addWidget(line);
    }
    box->setVisible(!warnings.isEmpty());
    return box;
}

QLabel* paragraph(const QString& text, QWidget* parent) {
    return plainLabel(text, parent, Theme::font(Theme::TextStyle::BodyMedium));
}

// With 20 cards and 5 remaining this reads "15 / 20 naučeno · 5 preostalo".
QString continueText(const StudySession& session) {
    return QStringLiteral("%1 / %2 naučeno · %3 preostalo")
        .arg(learned(session))
        .arg(session.total())
        .arg(session.remaining().size());
}

// One arg() call fills both places, so 20 cards read "20 / 20". What remains is not looked at, so
// this text fits only a finished session.
QString finishedText(const StudySession& session) {
    return QStringLiteral("%1 / %1 naučeno · Završeno").arg(session.total());
}

QWidget* continueCard(const SkribDocument& deck, const StudySession& session, bool showKnowledgeChart, double textScale,
                      const CardActions& actions, QWidget* parent) {
    // Made without a parent; withSpaceBelow() adopts it at the end.
    QFrame* card = containerCard(nullptr);
    card->setAccessibleName(deck.title);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    row->addWidget(new DeckArtwork(deck, 64, card), 0, Qt::AlignVCenter);
    auto* text = new QVBoxLayout();
    text->setSpacing(4);
    QLabel* title = plainLabel(deck.title, card, Theme::font(Theme::TextStyle::TitleMedium));
    title->setObjectName(QStringLiteral("continue-title"));
    text->addWidget(title);
    QLabel* counts = plainLabel(continueText(session), card, Theme::font(Theme::TextStyle::BodyMedium));
    counts->setObjectName(QStringLiteral("continue-counts"));
    text->addWidget(counts);
    row->addLayout(text, 1);
    column->addLayout(row);
    column->addWidget(learnedBar(session, card));
    if (showKnowledgeChart) column->addWidget(chart(deck, session, textScale, card));
    auto* go = Theme::filledButton(QStringLiteral("Nastavi"), card);
    go->setObjectName(QStringLiteral("continue-study"));
    go->setIcon(Assets::icon(QStringLiteral("arrow_forward"), Theme::scheme().onPrimary));
    go->setLayoutDirection(Qt::RightToLeft);  // the arrow after the label
    // The deck and the callback are copied into the handler, because the click comes long after
    // this function's references may have gone.
    QObject::connect(go, &QPushButton::clicked, go, [study = actions.study, deck] {
        if (study) study(deck);
    });
    // The button's right-to-left direction would turn a plain AlignLeft into the right side, since
    // Qt mirrors the alignment by the widget's own direction. AlignAbsolute keeps it at the left.
    column->addWidget(go, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    QWidget* box = withSpaceBelow(card, parent);
    box->setObjectName(QStringLiteral("continue-") + deck.id);
    return box;
}

// Has no progress bar, and its chart is not optional as it is on the continue card. The button
// runs the same study callback, so the caller decides what opening a finished session means.
QWidget* finishedCard(const SkribDocument& deck, const StudySession& session, double textScale,
                      const CardActions& actions, QWidget* parent) {
    auto* card = new QFrame();
    Theme::makeCard(card);
    card->setAccessibleName(deck.title);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    auto* check = new QLabel(card);
    check->setPixmap(Assets::icon(QStringLiteral("check_circle"), QColor::fromRgba(0xFF04B400)).pixmap(28, 28));
    row->addWidget(check, 0, Qt::AlignTop);
    QLabel* title = plainLabel(deck.title, card, Theme::font(Theme::TextStyle::TitleLarge));
    title->setObjectName(QStringLiteral("finished-title"));
    row->addWidget(title, 1);
    column->addLayout(row);
    QLabel* counts = plainLabel(finishedText(session), card, Theme::font(Theme::TextStyle::BodyMedium));
    counts->setObjectName(QStringLiteral("finished-counts"));
    column->addWidget(counts);
    column->addWidget(chart(deck, session, textScale, card));
    auto* open = Theme::outlinedButton(QStringLiteral("Otvori završenu sesiju"), card);
    open->setObjectName(QStringLiteral("finished-open"));
    QObject::connect(open, &QPushButton::clicked, open, [study = actions.study, deck] {
        if (study) study(deck);
    });
    column->addWidget(open, 0, Qt::AlignLeft);
    QWidget* box = withSpaceBelow(card, parent);
    box->setObjectName(QStringLiteral("finished-") + deck.id);
    return box;
}

// ---- Tappable cards ----

TapCard::TapCard(const QString& icon, const QString& title, const QString& subtitle, bool chevron, QWidget* parent)
    : QPushButton(parent), title_(title) {
    setObjectName(QStringLiteral("tap-card"));
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    // Enter presses the focused card, as on the theme's buttons.
    setAutoDefault(true);
    // By property: the cards are renamed after what they do.
    setProperty("tapCard", true);
    // The border doubles only when the card has the focus and its focusVisible property is true,
    // so focus alone does not draw the ring.
    setStyleSheet(QStringLiteral("QPushButton[tapCard=\"true\"] { background: white; border: 1px solid %1;"
                                 " border-radius: 20px; text-align: left; padding: 0; }"
                                 "QPushButton[tapCard=\"true\"]:hover { background: %2; }"
                                 "QPushButton[tapCard=\"true\"][focusVisible=\"true\"]:focus { border: 2px solid %3; }")
                      .arg(Theme::scheme().cardBorder.name(), Theme::scheme().primaryContainer.name(),
                           Theme::scheme().primary.name()));
    const QColor primary = Theme::scheme().primary;
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(Assets::icon(icon, primary).pixmap(28, 28));
    // The labels lie on top of the button and would otherwise take the mouse from it; with this
    // flag, clicks and hovering reach the card itself. The same goes for the labels below.
    iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont titleFont = Theme::font(Theme::TextStyle::BodyMedium);
    titleFont.setWeight(QFont::DemiBold);
    QLabel* titleLabel = plainLabel(title, this, titleFont);
    titleLabel->setObjectName(QStringLiteral("tap-card-title"));
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // With neither subtitle nor chevron the card is a tile with the icon above the title, and the
    // stretch keeps both at the top when the grid makes it taller. Otherwise it becomes a row with
    // the texts in the middle.
    if (subtitle.isEmpty() && !chevron) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(8);
        column->addWidget(iconLabel);
        column->addWidget(titleLabel);
        column->addStretch(1);
        return;
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    row->addWidget(iconLabel, 0, Qt::AlignVCenter);
    auto* text = new QVBoxLayout();
    text->setSpacing(2);
    text->addWidget(titleLabel);
    QLabel* sub = plainLabel(subtitle, this, Theme::font(Theme::TextStyle::BodySmall));
    sub->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->addWidget(sub);
    row->addLayout(text, 1);
    if (chevron) {
        auto* arrow = new QLabel(this);
        arrow->setPixmap(
            Assets::icon(QStringLiteral("chevron_right"), Theme::scheme().onSurfaceVariant).pixmap(24, 24));
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(arrow, 0, Qt::AlignVCenter);
    }
}

// The button itself has no text or icon, as both are child labels, so QPushButton's own hint would
// be far too small. The layout knows the real size.
QSize TapCard::sizeHint() const { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }

// ---- Quick actions ----

QuickActionGrid::QuickActionGrid(const QuickActions& actions, double textScale, QWidget* parent)
    : QWidget(parent), textPixels_(16 * textScale) {
    // textPixels_ turns the scale into the pixel size that the column rule expects: a scale of 1.5
    // gives 24, which is above 22 and forces one column.
    setObjectName(QStringLiteral("quick-actions"));
    struct Entry {
        const char* icon;
        const char* label;
        const char* name;
        std::function<void()> run;
    };
    // The labels hold letters outside Latin-1 and are read as UTF-8, while icon and object names
    // are plain ASCII. The open and the import card run the same callback.
    const Entry entries[] = {
        {"add", "Stvori novi skup kartica", "quick-create", actions.create},
        {"folder_open", "Otvori .skribbet, Word ili PowerPoint", "quick-open", actions.import},
        {"download", "Uvezi", "destination-import", actions.import},
        {"search", "Pronađi kartice", "quick-find", actions.find},
    };
    for (const Entry& e : entries) {
        auto* card = new TapCard(QString::fromLatin1(e.icon), QString::fromUtf8(e.label), QString(), false, this);
        card->setObjectName(QString::fromLatin1(e.name));
        // Copies the callback, because the table is local to the constructor and gone by the time
        // of a click.
        connect(card, &QPushButton::clicked, this, [run = e.run] {
            if (run) run();
        });
        cards_.append(card);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

int QuickActionGrid::columns() const { return dashboard_layout::quickActionColumns(width(), textPixels_); }

// Has to follow the same rows and gaps as place(), or the grid would ask for a height its cards do
// not fit. At 400 wide with normal text, four cards make two rows; if each is 120 high, the total
// is 120 + 12 + 120 = 252.
int QuickActionGrid::heightForWidth(int width) const {
    const int c = dashboard_layout::quickActionColumns(width, textPixels_);
    const double cardWidth = dashboard_layout::quickActionWidth(width, c);
    int total = 0;
    for (int row = 0; row * c < cards_.size(); ++row) {
        int rowHeight = 0;
        for (int i = row * c; i < std::min<int>(int(cards_.size()), (row + 1) * c); ++i)
            rowHeight = std::max(rowHeight, cards_[i]->heightForWidth(int(cardWidth)) > 0
                                                ? cards_[i]->heightForWidth(int(cardWidth))
                                                : cards_[i]->sizeHint().height());
        // The gap is added before each row except the first, so none is left below the last.
        total += rowHeight + (row > 0 ? int(dashboard_layout::quickGap) : 0);
    }
    return total;
}

// Uses the current width, so the hint changes when the grid is resized. Before it has a width, 1
// is used, which gives the tall single column.
QSize QuickActionGrid::sizeHint() const { return QSize(400, heightForWidth(std::max(1, width()))); }

void QuickActionGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// Works in two passes per row, because the tallest card must be known before any is placed: all
// cards in a row get the same height.
void QuickActionGrid::place() {
    const int c = columns();
    const double cardWidth = dashboard_layout::quickActionWidth(width(), c);
    int y = 0;
    for (int row = 0; row * c < cards_.size(); ++row) {
        int rowHeight = 0;
        const int first = row * c;
        const int last = std::min<int>(int(cards_.size()), first + c);
        for (int i = first; i < last; ++i) {
            const int h = cards_[i]->heightForWidth(int(cardWidth));
            rowHeight = std::max(rowHeight, h > 0 ? h : cards_[i]->sizeHint().height());
        }
        for (int i = first; i < last; ++i)
            cards_[i]->setGeometry(
                snapToPixels(QRectF((i - first) * (cardWidth + dashboard_layout::quickGap), y, cardWidth, rowHeight)));
        y += rowHeight + int(dashboard_layout::quickGap);
    }
    // A new width can change the number of rows and with it the size hint, so the parent layout is
    // told to ask again.
    updateGeometry();
}

// ---- Find cards ----

namespace {

// A message with a single button. The text cannot change after it is made, and closing it carries
// no choice.
class NoticeDialog : public ModalOverlay {
public:
    NoticeDialog(QWidget* context, const QString& title, const QString& message) : ModalOverlay(context) {
        setObjectName(QStringLiteral("find-cards-dialog"));
        auto* panel = new QFrame(this);
        panel->setObjectName(QStringLiteral("notice-panel"));
        panel->setAttribute(Qt::WA_StyledBackground, true);
        panel->setStyleSheet(QStringLiteral("#notice-panel { background: white; border-radius: 28px; }"));
        panel->setMaximumWidth(560);
        auto* column = new QVBoxLayout(panel);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(16);
        QLabel* heading = plainLabel(title, panel, Theme::font(Theme::TextStyle::HeadlineSmall));
        heading->setObjectName(QStringLiteral("notice-title"));
        column->addWidget(heading);
        QLabel* text = plainLabel(message, panel, Theme::font(Theme::TextStyle::BodyMedium));
        text->setObjectName(QStringLiteral("notice-message"));
        column->addWidget(text);
        auto* ok = Theme::textButton(QStringLiteral("U redu"), panel);
        ok->setObjectName(QStringLiteral("notice-ok"));
        column->addWidget(ok, 0, Qt::AlignRight);
        connect(ok, &QPushButton::clicked, this, [this] { done(true); });
        setPanel(panel);
        // The focus starts on the only button, so the notice can be dismissed from the keyboard at
        // once.
        setInitialFocus(ok);
    }
};

}  // namespace

// Opens the notice and returns without keeping the dialog or waiting for it, since there is no
// answer to use.
void showFindCardsNotice(QWidget* context) {
    auto* dialog = new NoticeDialog(context, QStringLiteral("Pronađi kartice"),
                                    QStringLiteral("Mrežni katalog dolazi u budućoj verziji. Sada možeš otvoriti "
                                                   ".skribbet datoteku koju ti netko pošalje."));
    dialog->open();
}

}  // namespace dashboard
