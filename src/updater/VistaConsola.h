#pragma once

#include "VistaActualizador.h"

class PantallaConsola;

// dbpatch without a window: no timer, no list; each script and batch as a line
// of the console, the clipboard when there is a display.
class VistaConsola : public VistaActualizador {
public:
    explicit VistaConsola(PantallaConsola& pantalla) : m_pantalla(pantalla) {}

    void ActivarTemporizador() override {}
    void AgregarScript(const QString&) override {}
    void MostrarLineaDeComandos(const QString&) override {}
    void DesactivarBoton() override {}
    void ScriptEnCurso(int posicion, const QString& nombre) override;
    void LoteEnCurso(int indice, const QString& lote) override;
    void CopiarAlPortapapeles(const QString& texto) override;
    void MensajeDeFallo(const QString& encabezado, const QString& lote) override;
    void TextoSinEjecutar(const QString& nombre, int lineas, bool sinSeparador) override;

private:
    PantallaConsola& m_pantalla;
};
