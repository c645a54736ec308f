#pragma once

#include <QString>

// One model the account may generate with.
struct ChatGptModel {
    QString slug;         // sent as "model"
    QString displayName;  // shown in the model chooser

    bool operator==(const ChatGptModel&) const = default;
};
