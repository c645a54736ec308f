#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <ostream>

// Readable GoogleTest failure output for Qt text and bytes (found by argument-dependent lookup).
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << "QByteArray(" << b.size() << " bytes: " << b.left(64).toHex().toStdString()
        << (b.size() > 64 ? "..." : "") << ')';
}
inline void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << "x" << s.height(); }
