#pragma once

#include <QString>

// One text part of a Word or PowerPoint file for AI card generation: the file name with
// " · slajd " or " · tekst " and a number, and 1 to 100,000 characters of text.
struct OfficeTextSource {
    QString label;
    QString text;

    bool operator==(const OfficeTextSource&) const = default;
};
