#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <ostream>

// Readable gtest failure output for the Qt values tests compare.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << "x" << s.height(); }
