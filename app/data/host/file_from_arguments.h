#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The document or pack path among the entry arguments: the second of exactly "--open" and a
// path, or a single argument; only when it holds no NUL and ends, in any letter case, with
// ".skribbet" or ".skribbetpack". Returned as given. Pure: the file is not touched.
std::optional<QString> fileFromArguments(const QStringList& arguments);
