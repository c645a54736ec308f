#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// application/x-www-form-urlencoded, written and read by our own rules: Qt's QUrlQuery leaves "+"
// (and other reserved characters) as they are, so a "+" in a value would arrive as a space.
using FormFields = QList<QPair<QString, QString>>;

// Names and values in UTF-8; A-Z a-z 0-9 "*-._" stay, a space becomes "+", every other byte %XX.
QByteArray formEncode(const FormFields& fields);
QByteArray formEncodeComponent(const QString& text);

// The fields of a query or form body in their order: "+" is a space, %XX a byte, and the bytes must
// be UTF-8. Empty pieces between "&" are skipped; a piece without "=" is a name with an empty
// value. None for a broken escape or bytes that are not UTF-8.
std::optional<FormFields> parseFormFields(const QByteArray& encoded);
