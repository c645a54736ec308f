#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The document or pack path among the entry arguments, by the rule the host applies to the
// arguments of a later start (`cardFileFromArguments`). Pure: the file is not touched.
std::optional<QString> fileFromArguments(const QStringList& arguments);
