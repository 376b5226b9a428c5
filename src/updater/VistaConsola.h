#pragma once

#include "VistaActualizador.h"

#include <QElapsedTimer>

class PantallaConsola;

// dbpatch without a window: no timer, no list; each script as a step of the
// console, the clipboard when there is a display. On a terminal the live line
// also shows the batch under way, a few times a second at most; plain lines (a
// log) carry the scripts only: a line per batch would cost more than the batch.
// The live line has no bar: dbpatch has no progress to report.
class VistaConsola : public VistaActualizador {
public:
    VistaConsola(PantallaConsola& pantalla, bool terminal);

    void ActivarTemporizador() override {}
    void AgregarScript(const QString&) override {}
    void MostrarLineaDeComandos(const QString&) override {}
    void DesactivarBoton() override {}
    void ScriptEnCurso(int posicion, const QString& nombre) override;
    void LoteEnCurso(int indice, const QString& lote) override;
    void CopiarAlPortapapeles(const QString& texto) override;
    void MensajeDeFallo(const QString& descripcion, const QString& donde,
                        const QString& lote) override;
    // The listing on standard output; the refusals as a message, on standard
    // error.
    void MostrarComprobacion(const QString& listado, const QString& conclusion,
                             bool empezaria) override;
    // One line on standard output, for the log of a scheduled run.
    void Confirmado(int scripts, int lotes, qint64 milisegundos) override;
    static QString TextoConfirmado(int scripts, int lotes, qint64 milisegundos);

    static constexpr int kIntervaloLoteMs = 250;

private:
    void MostrarLote();

    PantallaConsola& m_pantalla;
    bool m_terminal;
    QElapsedTimer m_ultimoLote;
    // The last batch received and the one on the live line (-1: none of this
    // script).
    int m_loteRecibido = -1;
    int m_loteMostrado = -1;
};
