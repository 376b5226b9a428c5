#pragma once

#include "loads/CargaCompleta.h"
#include "services/ResultadoCarga.h"

#include <QString>
#include <QVector>

#include <memory>

struct Global;
class ConjuntoLocal;
class Pantalla;

// The full suffix load: an operation of the main window that is logic.
class CargaSufijos : private CargaCompleta::Pasos {
public:
    explicit CargaSufijos(const DependenciasCarga& dependencias);
    // The same from the program's state (DependenciasCarga::De).
    CargaSufijos(Global& global, Pantalla& pantalla);
    ~CargaSufijos() override;

    // Replaces the content of SUFIDOS with the records of the file Origen. On
    // SQL Server an insert batch that fails passes on as ErrorSistema. A file
    // that does not exist, or a catalogue without record 2, is refused with a
    // message before SUFIDOS is touched. Lines the engine refuses are counted
    // and kept in the rejects file; more of them than the program allows, or
    // all of them, undo the load. Returns what the load did (its seconds
    // aside).
    ResultadoCarga GenerarSUFCompleto(const QString& Origen, const QString& Salida);

private:
    void AntesDelCatalogo(CargaCompleta& carga) override;
    QVector<int> Anchos(CargaCompleta& carga) override;
    void AntesDeCambiar(CargaCompleta& carga) override;
    void Preparar(CargaCompleta& carga) override;
    FilasDeArchivo::Corte Corte(const QVector<int>& anchos) override;
    void Completar(CargaCompleta& carga, qint64 lineas) override;
    // Too many lines refused, or all of them: everything undone and said.
    void Cancelar(CargaCompleta& carga, qint64 lineas);
    // After the rows: the refused lines into their file (or an earlier file
    // removed); the sentence the message adds about it.
    QString GuardarRechazos(CargaCompleta& carga);
    void CerrarSesion();

    DependenciasCarga m_deps;
    std::unique_ptr<ConjuntoLocal> m_filas; // the catalogue rows of record 2
};
