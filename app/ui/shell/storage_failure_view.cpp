/*
 * Centres a message and a retry button on a page of its own; a click only emits retryRequested(),
 * leaving the retry to whoever connects to it.
 */
#include "ui/shell/storage_failure_view.h"

#include "ui/shell/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

StorageFailureView::StorageFailureView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("storage-failure"));
    // A child widget paints no background unless asked, and what lies beneath would show through.
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addStretch(1);
    auto* text = new QLabel(QStringLiteral("Lokalna pohrana nije dostupna."), this);
    text->setObjectName(QStringLiteral("storage-failure-text"));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setFont(Theme::font(Theme::TextStyle::BodyLarge));
    column->addWidget(text);
    retry_ = Theme::filledButton(QStringLiteral("Pokušaj ponovno"), this);
    retry_->setObjectName(QStringLiteral("storage-failure-retry"));
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(retry_, &QPushButton::clicked, this, &StorageFailureView::retryRequested);
    // Focus given to the page goes to the button, so the keyboard can retry at once.
    setFocusProxy(retry_);
}
