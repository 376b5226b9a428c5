/*
 * Returns the state folder fixed at compile time by CARPETA_ESTADO, empty by default.
 */
#include "services/Estado.h"

#ifndef CARPETA_ESTADO
#define CARPETA_ESTADO ""
#endif

namespace Estado {

QString Carpeta() {
    return QStringLiteral(CARPETA_ESTADO);
}

} // namespace Estado
