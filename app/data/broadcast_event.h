#pragma once

#include <QObject>
#include <QString>

// A broadcast event source without a value. post() reaches the listeners connected to fired()
// later, from the event loop, never inside the caller; with no listener the event is dropped.
class BroadcastEvent : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void post();

signals:
    void fired();
};

// The same with a text per event.
class BroadcastTextEvent : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void post(const QString& text);

signals:
    void fired(const QString& text);
};
