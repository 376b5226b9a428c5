#pragma once

#include "services/Opciones.h"

#include <QString>
#include <QVector>

// The command line dbpatch knows, its usage text and its version line.
namespace OpcionesDbpatch {
QVector<Opciones::Opcion> Tabla();
QString Uso();
// "dbpatch v.1.3.58 - " and the build note (the commit).
QString Version();
} // namespace OpcionesDbpatch
