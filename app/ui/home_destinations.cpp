/*
 * Builds the six destination pages in one pass and keeps their pages, scroll areas and mascots in
 * lists that share one index. Each page scrolls a heading and a notice panel, and the first and
 * last can carry a button that runs a callback given by the owner. Page 4 wraps its scroll area in
 * an outer widget, so its mascot stays put while the text scrolls. The mascots get their height
 * from resize, which has to follow changes of the window.
 */
#include "ui/home_destinations.h"

#include "ui/axol_mascot.h"
#include "ui/empty_panel.h"
#include "ui/placeholder_page.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Read by page index without a bounds check, so it needs six entries in the same order as the
// names in label().
const char* const messages[] = {
    "Pregled skupova, nastavak učenja i brze radnje stižu u sljedećoj verziji. Skup iz datoteke .skribbet već "
    "možeš uvesti.",
    "Odabir skupa i nastavak učenja stižu u sljedećoj verziji.",
    "Područja, teme i skupovi kartica stižu u sljedećoj verziji.",
    "Pregled napretka po skupovima stiže u sljedećoj verziji.",
    "Izrada kartica uz pomoć umjetne inteligencije stiže u sljedećoj verziji.",
    "Ostale mogućnosti stižu u sljedećoj verziji. Uvod u učenje možeš ponovno pogledati.",
};

// The content follows the viewport's size. With the horizontal bar off, content whose minimum
// width is larger is cut at the side, with no bar to reveal it.
QScrollArea* scrollingPage(int index) {
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("destination-scroll-%1").arg(index));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

QLabel* heading(const QString& title, QWidget* parent) {
    auto* label = new QLabel(title, parent);
    label->setObjectName(QStringLiteral("destination-heading"));
    label->setTextFormat(Qt::PlainText);
    QFont f = Theme::font(Theme::TextStyle::TitleLarge);
    f.setBold(true);
    label->setFont(f);
    return label;
}

}  // namespace

// An index outside 0 to 5 gives a null string instead of reading past the array, so label(6) is
// empty.
QString HomeDestinations::label(int index) {
    static const char* const names[] = {"Početna", "Učenje", "Biblioteka", "Napredak", "AI izrada", "Više"};
    return index >= 0 && index < 6 ? QString::fromUtf8(names[index]) : QString();
}

QStringList HomeDestinations::labels() {
    QStringList list;
    for (int i = 0; i < 6; ++i) list << label(i);
    return list;
}

HomeDestinations::HomeDestinations(const MascotSelection& mascotSelection, Actions actions, QObject* parent)
    : QObject(parent) {
    for (int i = 0; i < 6; ++i) {
        QScrollArea* scroll = scrollingPage(i);
        auto* content = new QWidget();
        content->setObjectName(QStringLiteral("destination-%1").arg(i));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(20, 26, 20, 32);
        column->setSpacing(0);
        column->addWidget(heading(label(i), content));
        column->addSpacing(14);

        // Destination 4 shows its mascot under the page instead (see below).
        auto* mascot = new AxolMascot(mascotSelection[i], 0, Qt::AlignCenter);
        mascot->setObjectName(QStringLiteral("destination-mascot-%1").arg(i));
        if (i != 4) {
            mascot->setParent(content);
            column->addWidget(mascot);
            column->addSpacing(12);
        }

        QPushButton* action = nullptr;
        if (i == 0 && actions.import) {
            action = Theme::filledButton(QStringLiteral("Uvezi"));
            action->setObjectName(QStringLiteral("destination-import"));
            connect(action, &QPushButton::clicked, this, actions.import);
        } else if (i == 5 && actions.showIntroduction) {
            action = Theme::filledButton(QStringLiteral("Kako učiti uz Veltrimo"));
            action->setObjectName(QStringLiteral("destination-introduction"));
            connect(action, &QPushButton::clicked, this, actions.showIntroduction);
        }
        // The action is still null here on pages 1 to 4, and on 0 and 5 when their callback is
        // empty, so the panel has to accept null.
        column->addWidget(comingLaterPanel(QString::fromUtf8(messages[i]), action, content));
        column->addStretch(1);
        scroll->setWidget(content);
        scrolls_.append(scroll);
        mascots_.append(mascot);

        // On these pages the scroll area is the page itself, so both lists hold the same pointer;
        // at index 4 they differ.
        if (i != 4) {
            pages_.append(scroll);
            continue;
        }
        // The AI page fills the height, with its mascot 4 px below it and 4 px above the edge.
        auto* page = new QWidget();
        page->setObjectName(QStringLiteral("destination-ai-column"));
        auto* aiColumn = new QVBoxLayout(page);
        aiColumn->setContentsMargins(0, 0, 0, 4);
        aiColumn->setSpacing(4);
        scroll->setParent(page);
        aiColumn->addWidget(scroll, 1);
        mascot->setParent(page);
        aiColumn->addWidget(mascot);
        pages_.append(page);
    }
}

void HomeDestinations::resize(double windowWidth, double contentHeight) {
    const double h = pageMascotSize(windowWidth).height();
    for (int i = 0; i < mascots_.size(); ++i) {
        double height = h;
        // This mascot takes its height from the scroll area above it, hence the cap: with a
        // content height of 500 and h at 180, it gets 150.
        if (i == 4) height = std::min(h, 0.3 * contentHeight);
        if (std::abs(mascots_[i]->boxHeight() - height) > 0.01) mascots_[i]->setBoxHeight(height);
    }
}
