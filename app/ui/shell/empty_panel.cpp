#include "ui/shell/empty_panel.h"

#include "base/breakable_text.h"

#include "ui/shell/assets.h"
#include "ui/shell/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

EmptyPanel::EmptyPanel(const QIcon& icon, const QString& title, const QString& message, QPushButton* action,
                       QWidget* parent)
    : QFrame(parent), action_(action) {
    Theme::makeCard(this);
    auto* column = new QVBoxLayout(this);
    // The card's 1 px border already sits inside the 24 px margin.
    column->setContentsMargins(23, 23, 23, 23);
    column->setSpacing(0);

    auto* iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("empty-panel-icon"));
    iconLabel->setFixedSize(32, 32);
    iconLabel->setPixmap(Assets::tinted(icon, QSize(32, 32), Theme::scheme().primary, devicePixelRatioF()));
    column->addWidget(iconLabel, 0, Qt::AlignLeft);
    column->addSpacing(16);

    // Titles can be failure texts from outside, with a path that has no space to wrap at: plain
    // text only, and long runs break.
    title_ = new QLabel(breakableText(title), this);
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setFont(Theme::font(Theme::TextStyle::TitleLarge));
    column->addWidget(title_);
    message_ = new QLabel(breakableText(message), this);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    // A panel whose title says it all keeps no empty line below it.
    if (!message.isEmpty()) {
        column->addSpacing(8);
        column->addWidget(message_);
    } else {
        message_->hide();
    }
    if (action_) {
        column->addSpacing(20);
        action_->setParent(this);
        column->addWidget(action_, 0, Qt::AlignLeft);
    }
}

QString EmptyPanel::title() const { return QString(title_->text()).remove(kBreakPoint); }

QString EmptyPanel::message() const { return QString(message_->text()).remove(kBreakPoint); }
