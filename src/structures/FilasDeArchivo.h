#pragma once

#include "services/LecturaAnticipada.h"
#include "structures/Estructuras.h"

#include <QByteArrayView>
#include <QString>
#include <QVector>

#include <functional>

class ClassBase;
class ClassFile;
class ErrorSistema;
class IConexion;
class Pantalla;

// The one loop that fills a table from a file, for the full loads, the change
// files and the structured file tool: the lines read and cut ahead on a thread
// of their own, each line's progress and yields, and its row handed to a
// destination, up to the end of the file or its first empty line.
namespace FilasDeArchivo {

using Fila = LecturaAnticipada::Fila;

// How a line becomes a row: as UTF-16 texts (fila.valores), or, for a
// destination that takes UTF-8, from the line's bytes as the file holds them
// (fila.piezas; utf8: the file is UTF-8, else Windows-1252). Both run on the
// reading thread and touch nothing but the row.
struct Corte {
    std::function<void(const QString& linea, Fila& fila)> texto;
    std::function<void(QByteArrayView linea, bool utf8, Fila& fila)> bytes;
};

// The cutting by a width list (entry 0 unused), nothing added to the fields.
Corte PorAnchos(const QVector<int>& anchos, Estructuras::Recorte recorte);

// A row its destination could not store. A destination that holds rows back
// (a batch) may tell of a refusal after later lines were handed over, up to
// its Terminar: linea is always the refused line's own number (1-based), error
// the engine's failure of that row, and refusals are told in the order of
// their lines.
struct Rechazo {
    qint64 linea;
    const ErrorSistema& error;
};
// What becomes of a refused line (counted, kept for the rejects file); true
// ends the feeding after it.
using AlRechazar = std::function<bool(const Rechazo&)>;

// Where the rows go, one call a line, in the order of the file.
class Destino {
public:
    virtual ~Destino() = default;
    // True when it takes the rows as UTF-8 (fila.piezas), never made UTF-16.
    virtual bool EnUtf8() const { return false; }
    // Takes the row of a line (its buffers are reused for a later line: what
    // is held back must be copied); false ends the feeding after it. What it
    // raises ends the feeding and passes on.
    virtual bool Entregar(const Fila& fila, qint64 linea) = 0;
    // After the last line handed over, also when Entregar ended the feeding:
    // sends what is held back, so every line handed over has its outcome.
    virtual void Terminar(qint64 lineas) { Q_UNUSED(lineas); }
};

// Feeds every line of the open file to the destination: for each line, its
// progress (Pantalla::Avance), then primera on the first line only, then
// `cesiones` yields (one per field), then the row; at the end Terminar.
// Returns the lines handed over, the one that ended the feeding included.
// Reading errors and what the destination or the screen raise pass on.
qint64 Alimentar(ClassFile& archivo, const Corte& corte, Destino& destino, Pantalla& pantalla,
                 int cesiones,
                 const std::function<void(const Fila& fila, bool enUtf8)>& primera = nullptr);

// SQL Server: the rows' statements (IConexion::TextoDeFila) joined with nothing
// between them into batches of porLote, each sent as one text. After every
// full batch its last line's number is the detail caption; at the end the
// remainder goes, with the caption "Agregando N registros..." and a yield. A
// failing batch passes on.
class Lotes : public Destino {
public:
    Lotes(IConexion& conexion, QString insercion, int porLote, Pantalla& pantalla);
    bool Entregar(const Fila& fila, qint64 linea) override;
    void Terminar(qint64 lineas) override;

private:
    void Enviar();

    IConexion& m_conexion;
    QString m_insercion;
    int m_porLote;
    Pantalla& m_pantalla;
    QString m_lote;
};

// One row a statement through the connection (its values handed over without
// the statement's text, as UTF-8 when the connection takes it), then the
// line's number as the detail caption and a yield. Without alRechazar a
// refused row passes on; with it, the line is told and the next follows
// unless alRechazar ends the feeding (no caption then).
class PorFila : public Destino {
public:
    PorFila(IConexion& conexion, QString insercion, Pantalla& pantalla,
            AlRechazar alRechazar = nullptr);
    bool EnUtf8() const override { return m_enUtf8; }
    bool Entregar(const Fila& fila, qint64 linea) override;

private:
    IConexion& m_conexion;
    QString m_insercion;
    Pantalla& m_pantalla;
    AlRechazar m_alRechazar;
    bool m_enUtf8;
};

// A table of the local session: each row by ClassBase::InsertarFila, which
// reports its own failure (the next line follows), then trasLinea with the
// line's number.
class EnSesion : public Destino {
public:
    EnSesion(ClassBase& sesion, QString insercion, std::function<void(qint64)> trasLinea = nullptr);
    bool Entregar(const Fila& fila, qint64 linea) override;

private:
    ClassBase& m_sesion;
    QString m_insercion;
    std::function<void(qint64)> m_trasLinea;
};

} // namespace FilasDeArchivo
