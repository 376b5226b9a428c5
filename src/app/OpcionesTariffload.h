#pragma once

#include "services/AjustesCarga.h"
#include "services/Opciones.h"

// What tariffload's command line may hold, and its usage text. A new option is
// one more row of the table.
namespace OpcionesTariffload {

QVector<Opciones::Opcion> Tabla();
QString Uso();
// Why the values of the options cannot be used (empty when they can).
QString Revisar(const Opciones::Lectura& lectura);
// What the reading sets for the loads: -NcmMode=1 anywhere in the command line
// text (exact letter case), --por-sentencia, --max-rechazos N (a whole number
// from 0; -1 without it).
AjustesCarga Ajustes(const Opciones::Lectura& lectura);
// The same from a command line given as one text, its words read as the
// program reads its arguments.
AjustesCarga Ajustes(const QString& lineaComandos);
// Everything the command line sets for the run: the broker's file (--broker,
// ArchivoBroker::Indicar) and, returned, the loads' settings. Every path that
// starts a run calls it, the window's module with its own copy of that state.
AjustesCarga Aplicar(const Opciones::Lectura& lectura);

} // namespace OpcionesTariffload
