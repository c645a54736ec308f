/*
 * Shows a header and a panel announcing that the page's content comes later. The arrow in the
 * header, the back shortcuts and the mouse's back button all end in requestBack, which has the
 * enclosing PageStack close the page; outside a stack it does nothing.
 */
#include "ui/shell/page_app_bar.h"
#include "ui/shell/placeholder_page.h"

#include "ui/shell/assets.h"
#include "ui/shell/back_shortcuts.h"
#include "ui/shell/empty_panel.h"
#include "ui/shell/page_body.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

EmptyPanel* comingLaterPanel(const QString& message, QPushButton* action, QWidget* parent) {
    auto* panel = new EmptyPanel(Assets::icon(QStringLiteral("hourglass"), Theme::scheme().primary),
                                 QStringLiteral("Dolazi uskoro"), message, action, parent);
    panel->setObjectName(QStringLiteral("coming-later"));
    return panel;
}

PlaceholderPage::PlaceholderPage(const QString& title, const QString& message, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("placeholder-page"));
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const PageAppBar bar = makePageAppBar(title, this);
    back_ = bar.back;
    column->addWidget(bar.bar);

    auto* content = new QWidget(this);
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(20, 20, 20, 20);
    panel_ = comingLaterPanel(message, nullptr, content);
    inner->addWidget(panel_);
    inner->addStretch(1);
    column->addWidget(new PageBody(content, this), 1);

    connect(back_, &QPushButton::clicked, this, &PlaceholderPage::requestBack);
    addBackShortcuts(this, BackKeys::BackAndEscape, [this] { requestBack(); });
    // PageStack::showTop focuses a page's proxy, so a newly pushed page starts on the back arrow.
    setFocusProxy(back_);
}

QString PlaceholderPage::title() const {
    // The title is kept only in the label made by makePageAppBar and is found by object name, so
    // the two names must match.
    return findChild<QLabel*>(QStringLiteral("page-title"))->text();
}

void PlaceholderPage::requestBack() {
    // The stack deletes the page through deleteLater, so this can be called from the page's own
    // click and mouse handlers.
    if (PageStack* stack = PageStack::of(this)) stack->close(this);
}

void PlaceholderPage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton) {
        requestBack();
        return;
    }
    QWidget::mousePressEvent(event);
}
