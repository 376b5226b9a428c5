#pragma once

#include "services/ArchivoEntrada.h"
#include "services/ResultadoCarga.h"

#include <QString>
#include <QStringList>

#include <memory>

#include "services/Pantalla.h"

struct Global;
class ClassFile;
class ConjuntoLocal;
class ErrorSistema;
class IBrokerCore;
class IConexion;
class TransaccionCarga;

// The full nomenclature load with its corrections and special positions:
// operations of the main window that are logic, run on any screen.
class CargaNomenclatura {
public:
    CargaNomenclatura(Global& global, Pantalla& pantalla);

    // Replaces the content of NCM with the records of the file Origen. Errors of
    // the row loop pass on to the caller as ErrorSistema; the others are
    // reported or ignored step by step. Salida is not used: this load writes no
    // file. Returns what the load did (its seconds aside).
    ResultadoCarga GenerarNCMCompleto(const QString& Origen, const QString& Salida);

    // The last-modified date (dd/mm/yyyy) of datos/ncm.txt in the program's
    // folder, whatever file the load reads. Raises ErrorSistema (53) when the
    // file is missing.
    QString obtieneFechaNcm();

    // Fixed corrections of single positions. The first three report their own
    // failure and return; the last two pass it on.
    void cambiaIvaAlNcm();
    void cambiaUnidadEstadisticaAlNcm();
    void cambiaUnidadDelDerechoEspecífico();
    // Rates and VAT of the code and suffix of a position text to zero.
    void anulaTasasDePosicion(const QString& posicion);
    void anulaTasasAlNcm();

    // Special positions and marks from the code tables of the main database.
    // All but the last report their own failure and return.
    void agregaPosicionesRANCHOS();
    void agregaPosicionesCODIGOSPI();
    void agregaPosicionesTRAM();
    void agregaPosicionesCHAS_CAPE();
    void agregaPosicionesBK();
    void agregaPosicionesImpuestosInternos();

    // Kept ready beside the load's sequence; nothing runs them yet. Both
    // report their own failure and return.
    void agrega076DjcpPosteriormente();
    void agregaPosicionesImpuestoPais();
    // Hands the text and then a line end to the file-utility component.
    // Errors pass on.
    void escribirLinea(const QString& texto);

private:
    // Steps of the load, one per error regime (see the .cpp).
    bool Preparar(const QString& Origen, bool sqlServer, std::unique_ptr<ClassFile>& archivo,
                  std::unique_ptr<ConjuntoLocal>& registro, int& linea,
                  std::unique_ptr<TransaccionCarga>& transaccion);
    // The number of lines sent.
    qint64 CargarLineas(ClassFile& archivo, bool sqlServer);
    void Completar(bool sqlServer, ClassFile& archivo, ConjuntoLocal* registro, int& linea);
    // Drops, recreates (SQL Server forms, else the plain ones) and empties a
    // code table keyed by its column NCM; errors ignored.
    void RehacerTabla(const QString& tabla, const QString& columnas, const QString& indice,
                      bool indiceUnico);

    // The connection of the load's statements: the load's transaction while a
    // load runs, the entity's connection otherwise.
    IConexion& Conexion() const;
    IBrokerCore& Broker() const;
    // Sets Sql and runs it; a failure raises ErrorSistema.
    void Enviar(const QString& sql);
    // Errors ignored: true when the statement ran.
    bool EnviarIgnorando(const QString& sql);
    // The message of an operation that catches its own errors; the load adds
    // the number of its failing statement.
    void InformarError(const ErrorSistema& error, const QString& procedimiento,
                       const QString& agregado = QString());
    void Leyenda(const QString& texto);
    // A refusal before any change: the message, the arrow, and the load ends.
    bool Rechazar(const QString& texto, Pantalla::Icono icono);
    // A text literal: the value in apostrophes, every apostrophe in it doubled.
    static QString EnComillas(const QString& valor);
    // Sends the statements in order; the first that fails ends the operation
    // with its message.
    void EnviarInformando(const QString& procedimiento, const QStringList& sentencias);

    Global& m_global;
    Pantalla& m_pantalla;
    TransaccionCarga* m_transaccion = nullptr;
    // The input file as the load found it before reading it.
    ArchivoEntrada::Revision m_entrada;
};
