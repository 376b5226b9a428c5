#pragma once

#include <QString>

#include <ostream>

// Readable Qt texts in GoogleTest failure messages (found by argument-dependent
// lookup; QStringList prints element by element through it).
inline void PrintTo(const QString& texto, std::ostream* os) {
    *os << '"' << texto.toStdString() << '"';
}
