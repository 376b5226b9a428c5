#pragma once

#include <QString>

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
    // The failure message "¡Atencion!" (critical): its heading followed by the
    // failed batch, which may be megabytes long.
    virtual void MensajeDeFallo(const QString& encabezado, const QString& lote) = 0;
};
