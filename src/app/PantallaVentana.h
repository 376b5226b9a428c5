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
    FrmPrincipal& m_ventana;
};
