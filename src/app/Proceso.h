#pragma once

#include "services/ResultadoCarga.h"

#include <QString>

#include <functional>

class Pantalla;
class QTimer;
struct Global;

// The main loop of tariffload: the one-shot start timer and the processing
// command, shared by the window and the console run.
namespace Proceso {

// Timer1's interval: the processing starts this long after the window is
// created.
constexpr int EsperaInicioMs = 1000;

// What the processing reads of the window, each read when it is needed.
struct Entradas {
    std::function<QString()> TxtNCM;
    std::function<QString()> TxtSuf;
    std::function<QString()> LbExAct;
};

// The start timer bound to the command: interval EsperaInicioMs; on its first
// tick it stops itself and then runs the command, so a yield inside the command
// cannot start it again. The timer counts from the window's creation, while
// start-up still works; a tick that comes before Listo() (a box of the start-up
// handles events) keeps the command until then. The caller starts the timer.
class Inicio {
public:
    Inicio(QTimer& timer, std::function<void()> comando);
    // Start-up has finished: from here a tick runs the command, and one that
    // came early runs it from the event loop.
    void Listo();

private:
    QTimer& m_timer;
    std::function<void()> m_comando;
    bool m_listo = false;
    bool m_pendiente = false;
};

// CmdProcNCM: the full nomenclature load, then the full suffix load (with the
// suffix file as it stands when the first load returns), then "Fin del
// proceso" with what the loads did, which it returns. Errors a load passes on
// go to the caller.
ResultadoProceso CmdProcNCM(Global& global, Pantalla& pantalla, const Entradas& entradas);
// The same, into resultado as each load returns: a run ended in the middle
// (FinPrograma) leaves there the loads that had ended before.
void CmdProcNCM(Global& global, Pantalla& pantalla, const Entradas& entradas,
                ResultadoProceso& resultado);

} // namespace Proceso
