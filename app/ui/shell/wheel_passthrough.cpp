/*
 * Forwards a vertical wheel turn from a scrolling field to the nearest scroll area around it once
 * the field cannot move further that way. The event filter sits on the field's viewport, so it
 * sees the turn before the field does; returning false leaves the turn to the field, returning
 * true ends it there.
 */
#include "ui/shell/wheel_passthrough.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

class WheelPassthrough : public QObject {
public:
    explicit WheelPassthrough(QAbstractScrollArea* field) : QObject(field), field_(field) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        // Sideways turns and zooming with Ctrl stay with the field.
        if (delta.y() == 0 || std::abs(delta.x()) > std::abs(delta.y()) || (wheel->modifiers() & Qt::ControlModifier))
            return false;
        // A field with nothing to scroll has equal minimum and maximum, so it counts as at its end
        // in both directions.
        const QScrollBar* own = field_->verticalScrollBar();
        // A positive y turns the wheel away from the user: upwards.
        const bool atEnd = delta.y() > 0 ? own->value() <= own->minimum() : own->value() >= own->maximum();
        if (!atEnd) return false;
        QAbstractScrollArea* page = enclosingArea();
        if (!page) return false;
        QCoreApplication::sendEvent(page->verticalScrollBar(), wheel);
        return true;
    }

private:
    QAbstractScrollArea* enclosingArea() const {
        for (QWidget* w = field_->parentWidget(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area;
        return nullptr;
    }

    QAbstractScrollArea* field_;
};

}  // namespace

void passWheelAtEnd(QAbstractScrollArea* field) { field->viewport()->installEventFilter(new WheelPassthrough(field)); }
