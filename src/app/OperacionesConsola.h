#pragma once

#include "services/AjustesCarga.h"
#include "services/Opciones.h"

#include <QString>
#include <QStringList>

class FabricaObjetos;

// The operations an operator or a script runs with --consola instead of the
// automatic processing: the suffix sorting tool, the two change files and the
// load of the local ncm they compare a nomenclature file with, each on the
// local structure database only.
namespace OperacionesConsola {

// Their rows of the options table.
QVector<Opciones::Opcion> Tabla();

// The operation the command line asks for (its option name); empty for none.
// A second one, or one without --consola, is refused: the reason goes to
// error and the answer is empty.
QString Pedida(const Opciones::Lectura& lectura, QString& error);

// Start-up as the console run does it, then only the operation, on the console
// screen. The input file and the output folder are checked before any table is
// touched. Exit status as the console's: 0 clean, 2 an error message was
// shown, 1 an unhandled error, 130 interrupted, 143 ended by SIGTERM.
int Ejecutar(FabricaObjetos& fabrica, const AjustesCarga& ajustes, const QString& carpeta,
             const QString& operacion, const QStringList& valores);

} // namespace OperacionesConsola
