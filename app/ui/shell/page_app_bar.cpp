#include "ui/shell/page_app_bar.h"

#include "ui/shell/assets.h"
#include "ui/shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

PageAppBar makePageAppBar(const QString& title, QWidget* parent, int rightMargin) {
    PageAppBar result;
    result.bar = new QWidget(parent);
    result.bar->setProperty("role", QStringLiteral("appBar"));
    result.bar->setAttribute(Qt::WA_StyledBackground, true);
    result.bar->setFixedHeight(64);
    result.row = new QHBoxLayout(result.bar);
    result.row->setContentsMargins(8, 0, rightMargin, 0);
    result.row->setSpacing(8);
    result.back = Theme::textButton(QString(), result.bar);
    result.back->setObjectName(QStringLiteral("page-back"));
    result.back->setIcon(Assets::icon(QStringLiteral("arrow_back"), Theme::scheme().onSurface));
    result.back->setIconSize(QSize(24, 24));
    result.back->setToolTip(QStringLiteral("Natrag"));
    result.back->setAccessibleName(QStringLiteral("Natrag"));
    result.row->addWidget(result.back);
    result.title = new QLabel(title, result.bar);
    result.title->setObjectName(QStringLiteral("page-title"));
    result.title->setTextFormat(Qt::PlainText);
    result.title->setProperty("role", QStringLiteral("appBarTitle"));
    result.row->addWidget(result.title, 1);
    return result;
}
