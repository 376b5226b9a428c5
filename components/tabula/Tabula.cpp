/*
 * Hands out a new, unshared component for one exact identifier.
 */
#include "Tabula.h"

IComponente* FabricaTabula::Crear(const QString& identificador) {
    // Case counts here: "tabula.clmanejo" gets null.
    if (identificador == QLatin1String("Tabula.clManejo"))
        return new ClManejoTabula;
    return nullptr;
}
