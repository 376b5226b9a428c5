#pragma once

#include "services/PantallaEventos.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

// The screen of unattended runs. Captions and progress go to standard output: a
// live line with a bar on a terminal, plain timestamped lines otherwise. In a
// row loop the live line shows the lines done of the estimated total, the rate
// and the time left, a few times a second; plain lines carry the steps, and of
// the rows one progress line every few seconds. Every message goes to standard
// error as "[title] text" and is answered at once. Ctrl-C is the console's
// Escape (InstalarInterrupcion).
class PantallaConsola : public PantallaEventos {
public:
    explicit PantallaConsola(QString nombrePrograma, std::FILE* salida = stdout,
                             std::FILE* errores = stderr);
    ~PantallaConsola() override;

    void Mensaje1(const QString& texto) override;
    void Mensaje2(const QString& texto) override;
    void Contador(qint64 lineas) override;
    void Progreso(int valor) override;
    void FechaNcm(const QString& texto) override;
    void Registros(const QString& texto) override;
    void Avance(qint64 lineas, qint64 bytesLeidos, qint64 bytesTotales) override;
    void CambiarPuntero(Puntero puntero) override;
    void Mensaje(const QString& texto, Icono icono, const QString& titulo) override;
    // The summary of the loads on standard output, then "Fin del proceso" as
    // every message.
    void Fin(const ResultadoProceso& resultado) override;
    // On standard error, without changing the exit status.
    void Nota(const QString& texto) override;
    QString NombrePrograma() const override { return m_nombre; }

    // 0 when no error message was shown, 2 otherwise (any message but an
    // information one counts as an error message).
    int EstadoSalida() const { return m_huboError ? 2 : 0; }
    // Prints a text on standard error as it is (dbpatch's failed batch).
    void EscribirError(const QString& texto);
    // Prints a line of information on standard output, apart from the live line
    // (what a window would show at start-up: title, database, files).
    void Informar(const QString& texto);

    // Ctrl-C and SIGTERM as in every screen; and a reader of the output that
    // goes away (| head) neither stops the run nor, after a commit, makes it
    // look failed: writes to it fail, and the status says what was done.
    static void InstalarInterrupcion();

    // When the run ends with the status of the signal that came, says so on
    // standard error followed by detalle (AvisoInterrupcion).
    void AvisarInterrupcion(int estado, const QString& detalle, bool tambienCtrlC = false);

    // A program that has no progress to report (dbpatch) shows no bar: an empty
    // one would say nothing.
    void SinBarra() { m_barra = false; }

    // How often the progress of rows is shown, on a terminal and in plain lines
    // (tests show every line).
    void Intervalos(int terminalMs, int planoMs) {
        m_intervaloTerminal = terminalMs;
        m_intervaloPlano = planoMs;
    }
    // "1200/~5000 líneas (24%)  1200/s  faltan 0:03" after ms milliseconds of
    // the loop. The total is the lines done scaled by the file's bytes against
    // those read; exact once all are read.
    static QString TextoAvance(qint64 lineas, qint64 bytesLeidos, qint64 bytesTotales, qint64 ms);

private:
    void Linea(const QString& texto, bool esContador = false);
    void Redibujar(bool forzar);
    // Ends the live line with its last values, before other text follows it.
    void CerrarLineaViva();
    // The row loop ends with its step: plain lines keep its total.
    void TerminarFilas();
    QString TextoAvance() const;

    QString m_nombre;
    std::FILE* m_salida;
    std::FILE* m_errores;
    bool m_terminal;
    bool m_huboError = false;
    QString m_mensaje1;
    QString m_mensaje2;
    int m_progreso = 0;
    QString m_registros;
    QElapsedTimer m_ultimoContador;
    QElapsedTimer m_ultimoDibujo;
    bool m_lineaViva = false;
    bool m_barra = true;

    // The row loop under way.
    struct Filas {
        bool activas = false;
        qint64 lineas = 0;
        qint64 leidos = 0;
        qint64 total = 0;
        QElapsedTimer inicio;
        qint64 mostradaMs = 0;
    } m_filas;
    int m_intervaloTerminal = 250;
    int m_intervaloPlano = 5000;
};
