#pragma once

#include <QObject>
#include <QString>

#include <optional>

// A value holding a playback id or nothing; listeners hear of every change, never of setting
// an equal value.
class ObservableId : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const std::optional<QString>& value() const { return value_; }
    void set(std::optional<QString> value);

signals:
    void changed();

private:
    std::optional<QString> value_;
};
