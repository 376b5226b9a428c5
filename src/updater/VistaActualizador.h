#pragma once

#include <QString>
#include <QtGlobal>

// What start-up and the run show besides the screen port: the controls of the
// window Actualizador (Timer1, List1, Label2, cmd_Actualizar) and the
// clipboard. The window binds them to its widgets; the console prints a part.
class VistaActualizador {
public:
    virtual ~VistaActualizador() = default;

    virtual void ActivarTemporizador() = 0;                        // Timer1 enabled
    virtual void AgregarScript(const QString& nombre) = 0;         // List1.AddItem
    virtual void MostrarLineaDeComandos(const QString& texto) = 0; // Label2 at start
    virtual void DesactivarBoton() = 0;                            // cmd_Actualizar
    // The script being run: its entry selected in List1, its name in Label2.
    virtual void ScriptEnCurso(int posicion, const QString& nombre) = 0;
    // The batch about to be sent, shown in Label2.
    virtual void LoteEnCurso(int indice, const QString& lote) = 0;
    // Clears the system clipboard and puts the text on it as plain text.
    virtual void CopiarAlPortapapeles(const QString& texto) = 0;
    // The failure message "¡Atencion!" (critical): the error's description, where
    // it failed, and the failed batch, joined; the description and the batch may
    // be megabytes long.
    virtual void MensajeDeFallo(const QString& descripcion, const QString& donde,
                                const QString& lote) = 0;
    // The dry run's answer: the listing of the scripts and their batches, then
    // whether the run would start or what would refuse it.
    virtual void MostrarComprobacion(const QString& listado, const QString& conclusion,
                                     bool empezaria) = 0;
    // After the commit: what was applied, and how long the run took. The window
    // ends without a word.
    virtual void Confirmado(int scripts, int lotes, qint64 milisegundos) {
        Q_UNUSED(scripts);
        Q_UNUSED(lotes);
        Q_UNUSED(milisegundos);
    }
};
