#pragma once

#include "services/PantallaEventos.h"

#include <QElapsedTimer>
#include <QTimer>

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
    // "Fin del proceso", the summary of the loads in the box's details; a run
    // that refused lines or left some unread says so and takes the warning icon.
    void Fin(const ResultadoProceso& resultado) override;
    QString ElegirCarpeta(const QString& titulo) override;
    QString NombrePrograma() const override;

    // Builds, without showing it, a message box like the one that ends the
    // processing: the style's icons, the image readers and the box's fonts are
    // then loaded, and the real box shows at once. Meant for the wait before
    // the start timer's tick, when nothing else runs.
    void PrepararMensajes();

    // At most this often the detail caption takes a new text while it changes
    // with every line: each change repaints the label and the frame under it.
    static constexpr int IntervaloMensaje2Ms = 100;

private:
    // The detail caption changes with every line of a load: the label takes
    // the last text when the window handles its events, at most every
    // IntervaloMensaje2Ms, and at once before any other change of the screen;
    // not every text in between.
    void AplicarMensaje2();
    void Caja(const QString& texto, Icono icono, const QString& titulo,
              const QString& detalles = QString());

    FrmPrincipal& m_ventana;
    QString m_mensaje2;
    bool m_mensaje2Pendiente = false;
    QElapsedTimer m_mensaje2Aplicado; // since the label last took a text
    QTimer m_relojMensaje2;
};
