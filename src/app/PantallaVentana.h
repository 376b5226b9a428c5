#pragma once

#include "services/PantallaEventos.h"

class FrmPrincipal;

// The screen port over the controls of the main window: captions, progress
// bar, date and counter labels, the window's pointer, modal message boxes
// owned by the window and Qt's folder dialog.
class PantallaVentana : public PantallaEventos {
public:
    explicit PantallaVentana(FrmPrincipal& ventana);

    void Mensaje1(const QString& texto) override;
    void Mensaje2(const QString& texto) override;
    void Progreso(int valor) override;
    void FechaNcm(const QString& texto) override;
    void Registros(const QString& texto) override;
    void CambiarPuntero(Puntero puntero) override;
    void Mensaje(const QString& texto, Icono icono, const QString& titulo) override;
    QString ElegirCarpeta(const QString& titulo) override;
    QString NombrePrograma() const override;

private:
    // The detail caption changes with every line of a load: the label takes
    // the last text when the window next handles its events (or before any
    // other change of the screen), not every text in between.
    void AplicarMensaje2();

    FrmPrincipal& m_ventana;
    QString m_mensaje2;
    bool m_mensaje2Pendiente = false;
};
