#pragma once

#include "services/TransaccionCarga.h"

// What the command line sets for the full loads, read once by start-up.
struct AjustesCarga {
    // -NcmMode=1: the data folder datosP, sufidos.txt and the catalogue filesP.
    int NcmMode = 0;
    // --por-sentencia: each statement commits on its own.
    TransaccionCarga::Modo modo = TransaccionCarga::Modo::Transaccion;
    // --max-rechazos N: more lines refused than this undo the suffix load; -1
    // when not given (any number is committed).
    int maxRechazos = -1;
};
