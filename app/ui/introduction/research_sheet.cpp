/*
 * Builds a modal sheet at the bottom of the window with one card per cited study and sends a
 * chosen study's address to the browser. The cards are made from researchSources(), and a button
 * hands back just the index of its card, so openSource() reads the same list again. The entry
 * animation changes rise_, and panelGeometry() turns that number into a position. The address goes
 * to a replacement opener shared by all sheets when one is set, otherwise to browser_opener, whose
 * answer may arrive after the sheet is gone.
 */
#include "ui/introduction/research_sheet.h"

#include "domain/format_error.h"
#include "ui/shell/assets.h"
#include "ui/shell/browser_opener.h"
#include "ui/shell/message_bar_host.h"
#include "ui/shell/plain_label.h"
#include "ui/shell/theme.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

// The function-local static is built on first use, so it does not depend on the order in which
// other statics start. It begins as an empty function, which openSource() reads as "use the real
// browser". The reference returned lets setUrlOpener() replace the one shared object.
ResearchSheet::UrlOpener& opener() {
    static ResearchSheet::UrlOpener o;
    return o;
}

}  // namespace

// The list is built once and lives until the program ends, so references to its entries stay
// valid. Each entry is filled by position (authors, summary, title, url); all four are QString, so
// two swapped values would still compile and show up in the wrong label.
const QList<ResearchSource>& researchSources() {
    static const QList<ResearchSource> sources = {
        {QString::fromUtf8(SKRIB_RESEARCH_1_AUTHORS),
         QStringLiteral("U dva pokusa prisjećanje je pomoglo pamćenju nakon dva dana i tjedan dana više nego ponovno "
                        "čitanje. Na neposrednom testu ponovno čitanje bilo je uspješnije."),
         QStringLiteral("Samoprovjera i dugoročno pamćenje"), QString::fromUtf8(SKRIB_RESEARCH_1_URL)},
        {QString::fromUtf8(SKRIB_RESEARCH_2_AUTHORS),
         QStringLiteral("Pregled deset tehnika učenja izdvaja samoprovjeru i učenje raspoređeno kroz vrijeme kao "
                        "metode široke primjenjivosti."),
         QStringLiteral("Pregled učinkovitih tehnika učenja"), QString::fromUtf8(SKRIB_RESEARCH_2_URL)},
    };
    return sources;
}

// openSource() looks the opener up at each click, so a replacement also applies to a sheet that is
// already open.
void ResearchSheet::setUrlOpener(UrlOpener o) { opener() = std::move(o); }

ResearchSheet::ResearchSheet(QWidget* context, bool animate) : ModalOverlay(context) {
    setObjectName(QStringLiteral("research-sheet"));
    const Theme::Scheme& s = Theme::scheme();
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("research-panel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    // The id selector keeps the white background and the radius on the panel; a bare rule would
    // cascade to its children. Just the top corners are round because the lower edge meets the
    // bottom of the window.
    panel->setStyleSheet(
        QStringLiteral("#research-panel { background: white; border-top-left-radius: 28px;"
                       " border-top-right-radius: 28px; }"));
    auto* outer = new QVBoxLayout(panel);
    // The side margins belong to the content column, not to this layout, so the scroll area and
    // its vertical bar reach the panel's edges.
    outer->setContentsMargins(0, 16, 0, 0);

    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport. With the horizontal bar switched off, content
    // with a larger minimum width would be cut at the side.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 0, 24, 24);
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    auto* heading =
        plainLabel(QStringLiteral("Istraživanja o učenju"), content, Theme::font(Theme::TextStyle::TitleLarge));
    header->addWidget(heading, 1);
    auto* close = new QToolButton(content);
    close->setObjectName(QStringLiteral("research-close"));
    close->setIcon(Assets::icon(QStringLiteral("close"), s.onSurfaceVariant));
    close->setIconSize(QSize(24, 24));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Zatvori izvore"));
    close->setAccessibleName(QStringLiteral("Zatvori izvore"));
    close->setFixedSize(40, 40);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, [this] { done(false); });
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addSpacing(12);
    column->addWidget(plainLabel(QStringLiteral("Odabrani radovi objašnjavaju zašto pokušaj prisjećanja i učenje kroz "
                                                "vrijeme mogu pomoći dugoročnom pamćenju."),
                                 content, Theme::font(Theme::TextStyle::BodyMedium)));
    column->addSpacing(16);

    const QList<ResearchSource>& sources = researchSources();
    for (int i = 0; i < sources.size(); ++i) {
        const ResearchSource& source = sources[i];
        auto* card = new QFrame(content);
        Theme::makeCard(card);
        card->setObjectName(QStringLiteral("research-card-%1").arg(i));
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(16, 16, 16, 16);
        cardColumn->setSpacing(8);
        cardColumn->addWidget(plainLabel(source.title, card, Theme::font(Theme::TextStyle::TitleMedium)));
        cardColumn->addWidget(plainLabel(source.authors, card, Theme::font(Theme::TextStyle::BodyMedium)));
        cardColumn->addWidget(plainLabel(source.summary, card, Theme::font(Theme::TextStyle::BodyMedium)));
        // The address stays selectable, so it can be copied when no browser opens it.
        auto* url = plainLabel(source.url, card, Theme::font(12, 400));
        url->setObjectName(QStringLiteral("research-url-%1").arg(i));
        url->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        url->setCursor(Qt::IBeamCursor);
        // Replaces the label's built-in menu with a signal, which showAddressMenu() answers.
        url->setContextMenuPolicy(Qt::CustomContextMenu);
        // The position arrives in the label's own coordinates, so the label travels with it for
        // the later mapping to the screen.
        connect(url, &QLabel::customContextMenuRequested, this,
                [this, url](const QPoint& position) { showAddressMenu(url, position); });
        cardColumn->addWidget(url);
        auto* open = Theme::textButton(QStringLiteral("Otvori istraživanje"), card);
        open->setObjectName(QStringLiteral("introduction-source-%1").arg(i));
        open->setIcon(Assets::icon(QStringLiteral("open_in_new"), s.primary));
        open->setIconSize(QSize(18, 18));
        // The index is captured by value: the loop variable is gone by the time of a click.
        connect(open, &QPushButton::clicked, this, [this, i] { openSource(i); });
        cardColumn->addWidget(open, 0, Qt::AlignLeft);
        // The gap goes before each card but the first, so two cards get one gap of 8 and none
        // trails at the end.
        if (i > 0) column->addSpacing(8);
        column->addWidget(card);
    }
    // Takes up spare height, so that few or short cards stay at the top instead of spreading out.
    column->addStretch(1);
    scroll->setWidget(content);
    // QScrollArea::setWidget() turns autoFillBackground on for the widget it receives, so it has
    // to be switched off again after that call. Otherwise the content would paint its own
    // background over the white panel.
    content->setAutoFillBackground(false);
    outer->addWidget(scroll);
    setPanel(panel);
    setInitialFocus(close);

    // Without animation rise_ keeps its initial 1.0 and the panel stands in place from the start.
    // With it, rise_ drops to 0 before the first step, so the panel starts below the visible area.
    if (animate) {
        rise_ = 0.0;
        auto* rise = new QVariantAnimation(this);
        rise->setDuration(250);
        rise->setStartValue(0.0);
        rise->setEndValue(1.0);
        rise->setEasingCurve(QEasingCurve::OutCubic);
        // Changing rise_ moves nothing by itself; the panel has to be laid out again for each
        // value.
        connect(rise, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            rise_ = v.toDouble();
            layoutPanel();
        });
        // The animation deletes itself when it ends; being a child of the sheet, it also goes if
        // the sheet is destroyed earlier.
        rise->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

// Size and horizontal place depend on the window alone; rise_ shifts just the top edge, so the
// content is not squeezed during the animation. For a sheet of 1000 x 800, h is min(640, 450) =
// 450, w is 640 and x is 180; y goes from 800 at rise_ 0 through 575 at 0.5 to 350 at 1.
QRect ResearchSheet::panelGeometry() const {
    // At most 9/16 of the window's height, the usual limit of such sheets, and 640 px wide.
    const int h = int(std::min(0.8 * height(), 9.0 / 16.0 * height()));
    const int w = std::min(width(), 640);
    const int y = height() - int(std::lround(h * rise_));
    return QRect((width() - w) / 2, y, w, h);
}

// The index must be a valid position in researchSources(), because at() does not accept one out of
// range.
void ResearchSheet::openSource(int index) {
    const QString noBrowser =
        QStringLiteral("Preglednik nije moguće otvoriti. Poveznicu možeš kopirati iz popisa izvora.");
    const QUrl url(researchSources().at(index).url);
    // A replacement opener answers before this call returns, so its failure can be shown on the
    // sheet itself.
    if (opener()) {
        if (!opener()(url)) showError(this, FormatError(noBrowser));
        return;
    }
    // The window stays the context: the answer may come after the sheet has been closed.
    // Qt asserts on a context gone before the future ends: the application is the context.
    const QPointer<QWidget> context(window());
    // The QPointer becomes null when the window is destroyed, and then a failure is dropped
    // silently. The text is captured by value, since this function has returned long before a late
    // answer.
    browser_opener::open(url, context, noBrowser).then(qApp, [context, noBrowser](bool opened) {
        if (!opened && context) showError(context, FormatError(noBrowser));
    });
}

void ResearchSheet::showAddressMenu(QLabel* address, const QPoint& position) {
    QMenu menu(address);
    menu.setObjectName(QStringLiteral("research-url-menu"));
    QAction* copy = menu.addAction(QStringLiteral("Kopiraj"));
    QAction* all = menu.addAction(QStringLiteral("Odaberi sve"));
    connect(copy, &QAction::triggered, address, [address] {
        // The selection when there is one, else the whole address.
        const QString selected = address->selectedText();
        QGuiApplication::clipboard()->setText(selected.isEmpty() ? address->text() : selected);
    });
    connect(all, &QAction::triggered, address, [address] { address->setSelection(0, int(address->text().size())); });
    // Must come before exec(), which does not return until the menu closes. The menu lives on the
    // stack, so a receiver may not keep the pointer beyond this function.
    emit addressMenuShown(&menu);
    menu.exec(address->mapToGlobal(position));
}
