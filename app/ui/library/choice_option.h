#pragma once

#include <QString>

// One entry of a choice: the value it gives and the label shown for it.
struct ChoiceOption {
    QString value;
    QString label;
};
