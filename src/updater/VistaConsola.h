#pragma once

#include "VistaActualizador.h"

#include <QElapsedTimer>

class PantallaConsola;

// dbpatch without a window: no timer, no list; each script as a step of the
// console, the clipboard when there is a display. On a terminal the live line
// also shows the batch under way, a few times a second at most; plain lines (a
// log) carry the scripts only: a line per batch would cost more than the batch.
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
    void MensajeDeFallo(const QString& encabezado, const QString& lote) override;

    static constexpr int kIntervaloLoteMs = 250;

private:
    PantallaConsola& m_pantalla;
    bool m_terminal;
    QElapsedTimer m_ultimoLote;
};
