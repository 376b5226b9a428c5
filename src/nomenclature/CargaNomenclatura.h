#pragma once

#include "loads/CargaCompleta.h"
#include "services/ResultadoCarga.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "services/Pantalla.h"

struct Global;
class ConjuntoLocal;
class ErrorSistema;
class IBrokerCore;
class IConexion;

// The full nomenclature load with its corrections and special positions:
// operations of the main window that are logic, run on any screen.
class CargaNomenclatura : private CargaCompleta::Pasos {
public:
    explicit CargaNomenclatura(const DependenciasCarga& dependencias);
    // The same from the program's state (DependenciasCarga::De).
    CargaNomenclatura(Global& global, Pantalla& pantalla);
    ~CargaNomenclatura() override;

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
    // The steps of the load (see CargaCompleta).
    void AntesDelCatalogo(CargaCompleta& carga) override;
    QVector<int> Anchos(CargaCompleta& carga) override;
    void AntesDeCambiar(CargaCompleta& carga) override;
    void Preparar(CargaCompleta& carga) override;
    FilasDeArchivo::Corte Corte(const QVector<int>& anchos) override;
    void PrimeraFila(const FilasDeArchivo::Fila& fila, bool enUtf8) override;
    void TrasFilas(CargaCompleta& carga, qint64 lineas) override;
    void Completar(CargaCompleta& carga, qint64 lineas) override;
    // From the index PA to the nomenclature date.
    void RegistrarFecha(CargaCompleta& carga);
    // The corrections and special positions in their order.
    void Corregir(CargaCompleta& carga);
    // A statement of the end of the load: SQL Server reports its error with
    // the statement's number and ends the load; Access ignores it and goes on
    // (an operation without handling of its own skips its rest).
    void PasoFinal(CargaCompleta& carga, int numero, const std::function<void()>& accion);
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
    // The message of an operation that catches its own errors.
    void InformarError(const ErrorSistema& error, const QString& procedimiento);
    void Leyenda(const QString& texto);
    // A text literal: the value in apostrophes, every apostrophe in it doubled.
    static QString EnComillas(const QString& valor);
    // Sends the statements in order; the first that fails ends the operation
    // with its message.
    void EnviarInformando(const QString& procedimiento, const QStringList& sentencias);

    DependenciasCarga m_deps;
    Pantalla& m_pantalla;
    // The load that runs, while it runs.
    CargaCompleta* m_carga = nullptr;
    // The rows of record 1 of the catalogue the mode names, kept open to the
    // end of the load and never read.
    std::unique_ptr<ConjuntoLocal> m_registro;
};
