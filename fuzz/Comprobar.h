#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A property the parser must keep for every input: when it does not hold, the
// input is a finding (libFuzzer saves it on the abort).
#define COMPROBAR(condicion)                                                                       \
    do {                                                                                           \
        if (!(condicion)) {                                                                        \
            std::fprintf(stderr, "%s:%d: no se cumple: %s\n", __FILE__, __LINE__, #condicion);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace Fuzz {

inline QByteArray Bytes(const uint8_t* datos, size_t largo) {
    return QByteArray(reinterpret_cast<const char*>(datos), qsizetype(largo));
}

// One folder for the whole run, so the targets that need real files do not
// create a folder per input.
inline const QTemporaryDir& Carpeta() {
    static const QTemporaryDir carpeta;
    return carpeta;
}

// Cuts the first line (without its LF) off the input.
inline QByteArray PrimeraLinea(QByteArray& resto) {
    const qsizetype fin = resto.indexOf('\n');
    const QByteArray linea = fin < 0 ? resto : resto.left(fin);
    resto = fin < 0 ? QByteArray() : resto.mid(fin + 1);
    return linea;
}

} // namespace Fuzz
