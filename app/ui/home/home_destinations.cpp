/*
 * Creates the scroll areas of the home screen's destinations up front and fills them on demand. A
 * build first offers the destination to the dashboard action, then falls back to the library page,
 * the AI page or a plain heading with a mascot. Pages, scroll areas and mascots sit in parallel
 * lists under the same index, and a mascot pointer that is set marks a destination as built.
 * Window sizes are remembered, so mascots built later start at the right height.
 */
#include "ui/home/home_destinations.h"

#include "ui/shell/axol_mascot.h"
#include "ui/shell/theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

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
    : QObject(parent), mascotSelection_(mascotSelection), actions_(std::move(actions)) {
    for (int i = 0; i < 6; ++i) {
        QScrollArea* scroll = scrollingPage(i);
        scrolls_.append(scroll);
        // The null entry keeps the three lists aligned by index and stands for "not built yet".
        mascots_.append(nullptr);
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
        // Here the page and the scroll area differ: pages_[4] is the column holding scrolls_[4],
        // while for the other indexes both lists hold the same widget.
        scroll->setParent(page);
        aiColumn->addWidget(scroll, 1);
        pages_.append(page);
    }
}

// A destination filled by the dashboard action gets no mascot here, so it keeps reporting false.
// An index out of range also gives false, as value() then returns null.
bool HomeDestinations::isBuilt(int index) const { return mascots_.value(index) != nullptr; }

void HomeDestinations::build(int index) {
    if (index < 0 || index >= 6) return;
    // Asked before the built check, so a dashboard is offered its page on every call and can
    // refresh content that is out of date.
    if (actions_.dashboard && actions_.dashboard(index, scrolls_[index])) return;
    if (isBuilt(index)) return;
    QScrollArea* scroll = scrolls_[index];
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("destination-%1").arg(index));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 26, 20, 32);
    column->setSpacing(0);
    column->addWidget(heading(label(index), content));
    column->addSpacing(14);

    // Made without a parent, since its place depends on the branch below. Its height comes from
    // the last resize().
    auto* mascot = new AxolMascot(mascotSelection_[index], mascotHeight(index), Qt::AlignCenter);
    mascot->setObjectName(QStringLiteral("destination-mascot-%1").arg(index));
    mascots_[index] = mascot;
    if (index == 2 && actions_.libraryPage) {
        // The mascot is not yet a child of the content, so it survives this delete and can be
        // handed to the library page.
        delete content;
        scroll->setWidget(actions_.libraryPage(mascot));
        return;
    }
    if (index != 4) {
        mascot->setParent(content);
        column->addWidget(mascot);
        column->addSpacing(12);
    } else {
        // Under the AI page, not inside it.
        QWidget* page = pages_[4];
        mascot->setParent(page);
        // The cast relies on the constructor having given page 4 a QVBoxLayout. The mascot lands
        // after the scroll area, which has the stretch and takes the remaining height.
        static_cast<QVBoxLayout*>(page->layout())->addWidget(mascot);
    }

    if (index == 4 && actions_.aiPage) {
        delete content;  // the AI page brings its own heading
        actions_.aiPage(scroll);
        return;
    }
    column->addStretch(1);
    scroll->setWidget(content);
}

double HomeDestinations::mascotHeight(int index) const {
    const double h = pageMascotSize(windowWidth_).height();
    // The AI page's mascot shares the height with the page, so it is capped at 30% of it: with a
    // content height of 400, a mascot of 150 becomes 120, while elsewhere it stays 150.
    return index == 4 ? std::min(h, 0.3 * contentHeight_) : h;
}

void HomeDestinations::resize(double windowWidth, double contentHeight) {
    windowWidth_ = windowWidth;
    contentHeight_ = contentHeight;
    for (int i = 0; i < mascots_.size(); ++i) {
        if (!mascots_[i]) continue;
        const double height = mascotHeight(i);
        // Heights are floating point, so differences up to 0.01 count as equal and do not set the
        // box again.
        if (std::abs(mascots_[i]->boxHeight() - height) > 0.01) mascots_[i]->setBoxHeight(height);
    }
}
