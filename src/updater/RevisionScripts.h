#pragma once

#include "Lotes.h"
#include "SentenciasDeTransaccion.h"

#include "services/ArchivoEntrada.h"
#include "services/ErrorSistema.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// The pending scripts read and cut before anything runs, and what would keep
// the run from doing what they say: shared by the run, which refuses before
// its transaction, and by the check (--comprobar), which runs nothing.
namespace RevisionScripts {

struct Leido {
    QString nombre;
    Lotes::Script cortado;
    std::optional<ErrorSistema> error; // the file could not be read
    ArchivoEntrada::Huella huella;     // size and modification time when it was read
};

// Every script of the list, read from the folder and cut. A file that cannot be
// read keeps its error; the run raises it when its turn comes.
QVector<Leido> Leer(const QString& carpeta, const QStringList& nombres);

enum class Alcance {
    // What refuses the run before its transaction begins: text that cannot be
    // decoded, text that would not run, statements that end or start a
    // transaction, a separator line inside a block comment (what follows it
    // would run, or the database would refuse the batch).
    Ejecucion,
    // The same, and what would make the run fail on its way: a script that
    // cannot be read, a first line GO that begins batch 0, a separator line
    // inside a literal (the batch ends inside it), a NUL character (which the
    // database refuses in a statement), more batches than the run can count.
    Comprobacion,
};

// The refusal message, or empty text when nothing in the scope stands in the
// way. Each kind of refusal names its scripts (the first 20, then how many
// more). noScripts: the entries named *.sql that are no script
// (ListarScriptsPendientes), which refuse the run in both scopes.
QString Rechazo(const QVector<Leido>& scripts, SentenciasDeTransaccion::Dialecto dialecto,
                Alcance alcance, const QStringList& noScripts = {});

// The scripts whose file is no longer what was read (written to, replaced or
// removed since), each on a line with what it was and what it is; empty when
// every one is as read.
QString Cambiados(const QString& carpeta, const QVector<Leido>& scripts);

// Each script with its number of batches and the first line of each batch.
QString Listado(const QVector<Leido>& scripts);

// "1 lote", "3 lotes".
QString Cuenta(int n, const char* singular, const char* plural);

} // namespace RevisionScripts
