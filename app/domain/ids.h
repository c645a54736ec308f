#pragma once

#include <QString>

// A new random id: a version-4 UUID in its 36-character text form.
QString newId();
// True when `value` matches ^[a-zA-Z0-9_-]{1,80}$.
bool isValidId(const QString& value);
// Returns the value when it satisfies the id rule, else raises FormatError "Neispravan identifikator.".
QString validId(const QString& value);
