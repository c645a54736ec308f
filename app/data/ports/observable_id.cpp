/*
 * Stores the new value before emitting, so listeners already read it.
 */
#include "data/ports/observable_id.h"

void ObservableId::set(std::optional<QString> value) {
    if (value == value_) return;
    value_ = std::move(value);
    emit changed();
}
