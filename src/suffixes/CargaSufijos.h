#pragma once

#include "services/ArchivoEntrada.h"
#include "services/ResultadoCarga.h"

#include <QString>
#include <QVector>

struct Global;
class ClassBase;
class ClassFile;
class ConjuntoLocal;
class Pantalla;
class TransaccionCarga;

// The full suffix load: an operation of the main window that is logic.
class CargaSufijos {
public:
    CargaSufijos(Global& global, Pantalla& pantalla);

    // Replaces the content of SUFIDOS with the records of the file Origen. On
    // SQL Server an insert batch that fails passes on as ErrorSistema. A file
    // that does not exist, or a catalogue without record 2, is refused with a
    // message before SUFIDOS is touched. Lines the engine refuses are counted
    // and kept in the rejects file; more of them than the program allows, or
    // all of them, undo the load. Returns what the load did (its seconds
    // aside).
    ResultadoCarga GenerarSUFCompleto(const QString& Origen, const QString& Salida);

private:
    // From the first change to the commit, inside the load's transaction.
    // False when the file changed while it was read: rolled back and said.
    bool Reemplazar(ClassFile& archivo, const QVector<int>& anchos, ClassBase& sesion,
                    const QString& Origen, const ArchivoEntrada::Revision& entrada,
                    ResultadoCarga& resultado);
    // After the rows: the refused lines into their file (or an earlier file
    // removed); the sentence the message adds about it.
    QString GuardarRechazos(bool utf8, ResultadoCarga& resultado);
    void Enviar(const QString& sentencia);
    // False when the statement failed (its error ignored).
    bool EnviarIgnorandoError(const QString& sentencia);
    // db/estruc_files.mdb below the program folder.
    QString RutaEstructuras() const;

    Global& m_global;
    Pantalla& m_pantalla;
    TransaccionCarga* m_transaccion = nullptr;
    QString m_origen;
};
