/*
 * Builds the header row of a page and returns its widgets in a struct of plain pointers; the bar
 * owns them, and the given parent owns the bar. The back button is left unconnected, so the caller
 * decides what it does. The title label shortens only what it paints: text() still returns the
 * full title.
 */
#include "ui/shell/page_app_bar.h"

#include "ui/shell/assets.h"
#include "ui/shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace {

// A title longer than the bar ends in an ellipsis instead of being cut off mid-letter.
class AppBarTitle : public QLabel {
public:
    using QLabel::QLabel;
    // A minimum width of 0 lets the row squeeze the title; the label's own hint could keep the bar
    // from getting narrower than the text.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect box = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, box.width());
        style()->drawItemText(&painter, box, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
    }
};

}  // namespace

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
    result.title = new AppBarTitle(title, result.bar);
    result.title->setProperty("elides", true);
    result.title->setObjectName(QStringLiteral("page-title"));
    result.title->setTextFormat(Qt::PlainText);
    result.title->setProperty("role", QStringLiteral("appBarTitle"));
    // The stretch gives the title the spare width, so buttons appended to the row later stand at
    // its right end.
    result.row->addWidget(result.title, 1);
    return result;
}
