#pragma once

#include "services/TransaccionCarga.h"

#include <QString>
#include <QVector>

// The lines of an input file that the engine refused, kept next to it as
// <file name>.rechazos.txt so they can be looked at and loaded again: for each,
// "Línea N: " and the engine's text, then the line exactly as the file holds it,
// each ending in CR LF, in the input's own encoding.
namespace ArchivoRechazos {

// The rejects file of an input file.
QString Ruta(const QString& origen);

// Writes the file whole or not at all (an earlier one stays as it was when
// this fails). Empty text when written; otherwise why it could not be.
QString Escribir(const QString& origen, bool utf8,
                 const QVector<TransaccionCarga::Rechazo>& rechazos);

// Removes the file of an earlier run, if there is one. Empty text when none is
// left; otherwise why it could not be removed.
QString Quitar(const QString& origen);

} // namespace ArchivoRechazos
