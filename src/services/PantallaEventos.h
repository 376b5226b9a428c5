#pragma once

#include "services/ErrorSistema.h"
#include "services/Pantalla.h"

#include <QElapsedTimer>

#include <functional>

class QObject;

// Base of the screens that live in an event loop: a cheap yield (pending events
// processed at most every ~15 ms however often the loads call it) and the end
// requested by the operator, raised as FinPrograma at the next yield.
class PantallaEventos : public Pantalla {
public:
    PantallaEventos();
    void Ceder() override;
    void CederVarias(int veces) override;
    bool SeguirEsperando() override;
    // Escape / Ctrl-C: the next yield throws FinPrograma with this status.
    void PedirFin(int estado);
    bool FinPedido() const { return m_finPedido; }

    // The title of messages that name none.
    virtual QString NombrePrograma() const = 0;

    // SIGINT (Ctrl-C) and SIGTERM set a flag that the next yield (or wait)
    // turns into the end with status 130 or 143, as Escape ends a run. Both are
    // also unblocked: a mask inherited from the parent must not swallow them.
    static void InstalarInterrupcion();
    static bool InterrupcionPedida();
    // 130 after Ctrl-C, 143 after SIGTERM, 0 when neither came.
    static int EstadoInterrupcion();
    // "Interrumpido (Ctrl-C)" or "Terminado por SIGTERM"; empty when neither came.
    static QString TextoInterrupcion();
    // The notice of a run that ends with the status of the signal that came:
    // TextoInterrupcion, ": " and detalle (what stayed as it was). Always for
    // SIGTERM, whose log has no "^C" to tell; for Ctrl-C when asked. Empty when
    // none is due.
    static QString AvisoInterrupcion(int estado, const QString& detalle, bool tambienCtrlC);
    // While no yield comes (an idle window, a box open, the wait before the
    // start), a signal ends the program from the event loop: looked for every
    // 100 ms by a timer owned by dueno.
    void VigilarInterrupcion(QObject& dueno);

protected:
    // Ctrl-C or SIGTERM seen: the end is asked for (status 130 or 143).
    void AtenderInterrupcion();

    // The next yield handles the pending events whatever the time since the
    // last: a change of a step's caption or bar is painted before the step's
    // work, not after it.
    void AtenderPronto() {
        m_pronto = true;
        m_hastaReloj = 0;
    }

private:
    QElapsedTimer m_reloj;
    int m_hastaReloj = 1; // calls left before the clock is read again
    bool m_pronto = false;
    bool m_finPedido = false;
    int m_estadoFin = 0;
};

namespace Eventos {

// The report of an unhandled error: its number and description.
QString TextoErrorNoControlado(long numero, const QString& descripcion);

// Runs an event entry point (timer tick, button, start-up step) so that nothing
// throws through Qt's event dispatch: FinPrograma ends the program with its
// status; any error shows the unhandled-error report and ends with status 1,
// or 3 when the main database was busy or out of reach (BaseNoDisponible: a
// lock, an I/O error, a missing file or folder, a server that did not answer).
// Returns true when the entry point returned normally.
bool Proteger(Pantalla& pantalla, const std::function<void()>& entrada);

// Ends the program with a status: leaves the event loop when one runs, and
// records the status for main.
void Terminar(int estado);
// The status recorded by Terminar (-1 when none).
int EstadoTerminado();
// Forgets the recorded status (tests that end several runs in one process).
void OlvidarTerminacion();

} // namespace Eventos
