#pragma once

#include "services/Estado.h"

#include <QString>

#include <functional>

class Pantalla;

// Where the local structure database estruc_files.mdb is opened. An
// installation folder keeps it in its db/, where the change files and the
// sorting tool write it. A build for the package names a folder of state
// (/var/lib/tariffload): the copy in db/ of the program folder is then only
// the one installed, and the programs work on the state folder's copy, made
// from it on first use, so that the program folder may be read-only and an
// upgrade of the package does not undo what was written.
namespace BaseLocal {

inline const QString kNombre = QStringLiteral("estruc_files.mdb");

// db/estruc_files.mdb of the program folder.
QString Instalada(const QString& carpetaPrograma);

// The file to open. Without a folder of state, the installed one. With one,
// its estruc_files.mdb, copied from the installed one when it is not there;
// when the copy cannot be made (no such folder, or not writable for this
// user), the installed one, which still reads.
QString Ruta(const QString& carpetaPrograma, const QString& carpetaEstado = Estado::Carpeta());

// Why the file at ruta cannot take the changes of an operation that writes
// it: the file or its folder (where its journal goes) read-only, no room for a
// page, another process holding it, no such file; empty when it can. The
// check leaves the file's content as it was.
// Another process holding it is waited for up to the engine's busy timeout,
// asking seguirEsperando (when given) between tries: false gives the wait up.
QString NoSePuedeEscribir(const QString& ruta, const std::function<bool()>& seguirEsperando = {});

// For an operation that writes the local database, before it touches
// anything: true when the file Ruta gives can be written. Otherwise the message
// has been shown (why, and with a folder of state that the installed copy is
// the one in use) and nothing was touched: an operation that went on would
// report every row it failed to write and then write its output from what the
// tables held before.
bool Escribible(Pantalla& pantalla, const QString& carpetaPrograma);

// Where it is, as the usage text says it.
QString TextoAyuda();

} // namespace BaseLocal
