#pragma once

#include "services/Opciones.h"

// What tariffload's command line may hold, and its usage text. A new option is
// one more row of the table.
namespace OpcionesTariffload {

QVector<Opciones::Opcion> Tabla();
QString Uso();
// Why the values of the options cannot be used (empty when they can).
QString Revisar(const Opciones::Lectura& lectura);

} // namespace OpcionesTariffload
