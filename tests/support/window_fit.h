#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLayout>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

// What of a shown window does not fit it at its present size, one line per fault:
//  - a button or label whose text is wider than the widget (or a wrapped label taller than it), so
//    part of the text is cut off;
//  - a shown widget that reaches past its parent, except down (or across) inside a scroll area that
//    scrolls that way, so the user cannot see or reach it (a decoration that takes no pointer input
//    may, as the sidebar's leaf does);
//  - two shown widgets of one layout lying over each other, which a layout does only when squeezed
//    below what its contents need.
// Each fault names the widget's class, object name and text.
namespace window_fit {

inline QString describe(const QWidget* w) {
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
    else if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
    return QStringLiteral("%1 %2 \"%3\" %4x%5").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                                  text.left(60)).arg(w->width()).arg(w->height());
}

// The text a widget draws does not fit it.
inline QString cutText(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        if (b->text().isEmpty()) return {};
        if (auto* t = qobject_cast<const QToolButton*>(w); t && t->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        // Buttons that end a long text in an ellipsis say so.
        if (b->property("elides").toBool()) return {};
        if (b->sizeHint().width() > b->width())
            return QStringLiteral("text cut: %1 needs %2 px").arg(describe(w)).arg(b->sizeHint().width());
        return {};
    }
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        // Labels that end a long text in an ellipsis say so.
        if (l->text().isEmpty() || !l->pixmap().isNull() || l->property("elides").toBool()) return {};
        if (l->wordWrap()) {
            const int needed = l->heightForWidth(l->width());
            if (needed > l->height()) return QStringLiteral("text cut: %1 needs %2 px down").arg(describe(w)).arg(needed);
        } else if (l->sizeHint().width() > l->width()) {
            return QStringLiteral("text cut: %1 needs %2 px").arg(describe(w)).arg(l->sizeHint().width());
        }
    }
    return {};
}

// The widget lies past its parent where the user cannot scroll to it.
inline QString outside(const QWidget* w) {
    const QWidget* parent = w->parentWidget();
    // A picture that only decorates (it takes no pointer input) may be drawn past its parent's edge.
    if (!parent || w->testAttribute(Qt::WA_TransparentForMouseEvents)) return {};
    bool acrossScrolls = false, downScrolls = false;
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()); area && area->viewport() == parent) {
        acrossScrolls = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
        downScrolls = area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    } else if (const QWidget* frame = parent->parentWidget()) {
        // A canvas scrolled by a scroll bar beside it.
        for (const QScrollBar* bar : frame->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
            downScrolls = downScrolls || (bar->orientation() == Qt::Vertical && !bar->isHidden());
    }
    const QRect r = w->geometry();
    const QRect p = parent->rect();
    const bool acrossFits = acrossScrolls || (r.left() >= p.left() && r.right() <= p.right());
    const bool downFits = downScrolls || (r.top() >= p.top() && r.bottom() <= p.bottom());
    if (acrossFits && downFits) return {};
    return QStringLiteral("outside: %1 at %2,%3 in %4").arg(describe(w)).arg(r.x()).arg(r.y()).arg(describe(parent));
}

inline void layoutWidgets(const QLayout* layout, QList<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) {
            if (!w->isHidden() && !w->geometry().isEmpty()) out << w;
        } else if (const QLayout* inner = item->layout()) {
            layoutWidgets(inner, out);
        }
    }
}

inline QStringList faults(const QWidget* window) {
    QStringList found;
    QList<const QWidget*> shown{window};
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(window)) continue;
        shown << w;
        if (const QString cut = cutText(w); !cut.isEmpty()) found << cut;
        if (const QString away = outside(w); !away.isEmpty()) found << away;
    }
    for (const QWidget* w : std::as_const(shown)) {
        if (!w->layout()) continue;
        QList<QWidget*> items;
        layoutWidgets(w->layout(), items);
        for (qsizetype i = 0; i < items.size(); ++i)
            for (qsizetype j = i + 1; j < items.size(); ++j)
                if (items[i]->geometry().intersects(items[j]->geometry()))
                    found << QStringLiteral("overlap: %1 and %2").arg(describe(items[i]), describe(items[j]));
    }
    return found;
}

}  // namespace window_fit
