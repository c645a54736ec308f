#pragma once

#include "core/encodable_value.h"

#include <QString>

// One call on a method channel: the method's name and its arguments (null when there are none).
struct MethodCall {
    QString method;
    EncodableValue arguments;
};
