/*
 * Shows one category as a card with its cover or a folder icon, its name, two counts and a menu,
 * and turns clicks, keys and menu picks into the caller's callbacks. The name and the counts are
 * copied when the tile is built, so a changed category needs a new tile. Mouse and keyboard both
 * open through actions_.open. A menu entry and trigger() meet in the same QAction, so both run the
 * same callback.
 */
#include "ui/library/category_tile.h"

#include "domain/croatian_count.h"
#include "ui/cards/bounded_image.h"
#include "ui/library/library_dialog.h"
#include "ui/shell/elided_text.h"
#include "ui/shell/focus_visibility.h"
#include "ui/shell/theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Stands in both for a category without a cover and for a cover that fails to load. It has the
// cover's size, 52 x 52, so the texts start at the same place in each tile.
QWidget* folderIcon(QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setObjectName(QStringLiteral("category-folder"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(parent->style()->standardIcon(QStyle::SP_DirIcon).pixmap(32, 32));
    icon->setFixedSize(52, 52);
    return icon;
}

}  // namespace

CategoryTile::CategoryTile(const LibraryCategory& category, qsizetype subcategories, qsizetype decks, Actions actions,
                           QWidget* parent)
    : QFrame(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("category-tile-") + category.id());
    Theme::makeCard(this);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab; a click opens the tile at once, so it need not take the focus.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(category.name());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(12);
    if (category.hasCover()) {
        BoundedImageOptions options;
        // A fixed width, not scaled by the screen: a square picture of 52 at a scale of 3 needs
        // 156 pixels, which 180 still covers.
        options.cacheWidth = 180;
        options.width = 52;
        options.height = 52;
        options.errorBuilder = [](QWidget* p) { return folderIcon(p); };
        auto* cover = new BoundedImage(category.thumbnail(), ImageFit::cover, options, this);
        cover->setObjectName(QStringLiteral("category-cover"));
        cover->setFixedSize(52, 52);
        row->addWidget(cover);
    } else {
        row->addWidget(folderIcon(this));
    }
    title_ = category.name();
    // The forms stand for one, few and many: 1 skup, 2 skupa, 5 skupova. In Croatian the first and
    // last form of "podkategorija" are spelled alike, so the repeated word is needed.
    subtitle_ = croatianCount(subcategories, u"podkategorija", u"podkategorije", u"podkategorija") +
                QStringLiteral(" • ") + croatianCount(decks, u"skup", u"skupa", u"skupova");
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    // A long name takes a second line, then ends in an ellipsis.
    auto* title = new ElidedText(title_, Theme::font(Theme::TextStyle::TitleMedium), 2, this);
    title->setObjectName(QStringLiteral("category-title"));
    QLabel* subtitle = plainLabel(subtitle_, this);
    subtitle->setFont(Theme::font(Theme::TextStyle::BodySmall));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    // Also kept in more_, because keyPressEvent() has to know whether this button has the focus.
    auto* more = more_ = new QToolButton(this);
    more->setObjectName(QStringLiteral("category-menu"));
    more->setToolTip(QStringLiteral("Uredi kategoriju"));
    more->setText(QStringLiteral("⋮"));
    more->setPopupMode(QToolButton::InstantPopup);
    // setMenu() does not take ownership, so the button is made the parent and deletes the menu
    // with itself.
    menu_ = new QMenu(more);
    const auto entry = [this](const char* value, const QString& text, const std::function<void()>& run) {
        QAction* action = menu_->addAction(text);
        action->setData(QString::fromLatin1(value));
        // The callback is copied into the handler, since the reference is valid just during this
        // call. An empty one leaves an entry that does nothing; calling it unchecked would throw.
        connect(action, &QAction::triggered, this, [run] {
            if (run) run();
        });
    };
    entry("share", QStringLiteral("Podijeli područje / temu"), actions_.share);
    entry("rename", QStringLiteral("Uredi / naslovna slika"), actions_.rename);
    entry("move", QStringLiteral("Premjesti"), actions_.move);
    entry("delete", QStringLiteral("Obriši"), actions_.remove);
    more->setMenu(menu_);
    row->addWidget(more);
}

QString CategoryTile::title() const { return title_; }

QString CategoryTile::subtitle() const { return subtitle_; }

// Looks entries up by their stored value ("share", "rename", "move", "delete"), not by the text
// shown. True means the entry exists, even if its callback is empty.
bool CategoryTile::trigger(const QString& value) {
    for (QAction* action : menu_->actions()) {
        if (action->data().toString() != value) continue;
        action->trigger();
        return true;
    }
    return false;
}

void CategoryTile::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the tile and released outside opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && actions_.open)
        actions_.open();
    QFrame::mouseReleaseEvent(event);
}

void CategoryTile::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // A held key counts once, and combinations such as Ctrl+Enter are left alone. The keypad flag
    // is masked out because the Enter key of the number pad carries it.
    const bool plain = !event->isAutoRepeat() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // The menu button ignores Enter, which would come here and open the category: it opens the menu,
    // as Space does.
    if (enter && plain && more_->hasFocus()) {
        event->accept();
        more_->showMenu();
        return;
    }
    // Keys that a child ignores arrive here too, so the tile opens just when it has the focus
    // itself.
    if ((enter || key == Qt::Key_Space) && plain && hasFocus()) {
        event->accept();
        if (actions_.open) actions_.open();
        return;
    }
    QFrame::keyPressEvent(event);
}

void CategoryTile::paintEvent(QPaintEvent* event) {
    // The card is painted first, so that the focus outline lies on top of it.
    QFrame::paintEvent(event);
    if (!FocusVisibility::shows(this)) return;
    // The card's own outline, drawn thicker in the primary colour.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // A pen 2 wide reaches 1 to each side of its path. Inset by 1, the outline covers the
    // outermost 2 pixels without being clipped, and its outer edge has a radius of 19 + 1 = 20.
    outline.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 19, 19);
    p.strokePath(outline, QPen(Theme::scheme().primary, 2));
}
