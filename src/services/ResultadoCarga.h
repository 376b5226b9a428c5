#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// What a full load did, filled as it runs: the console's summary, the details
// of the window's last box and the exit status are all told from it.
struct ResultadoCarga {
    enum class Desenlace {
        SinEmpezar,       // refused before its first change, or its file not opened
        Confirmada,       // committed
        Revertida,        // ended before its commit: every change undone
        Parcial,          // statement by statement, ended early: what was sent stays
        BaseNoDisponible, // the main database busy or unreachable: nothing changed
    };

    QString tabla;
    Desenlace desenlace = Desenlace::SinEmpezar;
    qint64 filas = 0;      // rows of the file that stay in the table
    qint64 rechazadas = 0; // lines the engine refused
    qint64 sinLeer = 0;    // non-blank lines after the empty line that ends the reading
    double segundos = 0;
    QString archivoRechazos; // the refused lines' file, when it was written
};

// The outcome of a whole processing run: its loads, in order.
struct ResultadoProceso {
    QVector<ResultadoCarga> cargas;

    // One line per load: rows committed, lines refused, lines not read, seconds.
    QStringList Resumen() const;
    // What some load left out (lines refused or not read), for the second line
    // of the last box; empty after a full run.
    QString Aviso() const;
    // The exit status of a run that reached its end: 3 when a load found the
    // main database busy or unreachable, 2 when an error message was shown or a
    // load did not commit, 0 otherwise.
    int EstadoSalida(bool huboMensajeDeError) const;
    // The tables of the loads that committed, in order.
    QStringList Confirmadas() const;
    // What a signal left of the run, for its notice: the load under way undone
    // (or, statement by statement, left as far as it went) and the loads that
    // had committed before it, which stay; alFinal: the signal came after the
    // last yield, when the run had ended.
    QString DetalleInterrupcion(bool alFinal, bool porSentencia) const;
};
