#pragma once

#include "Arranque.h"

#include <QString>

class FabricaObjetos;
class PantallaConsola;
struct Global;

// The unattended run (tariffload --consola): the same start-up, start timer and
// processing as the window, on the console screen and with no display.
namespace Consola {

// Runs in the current QCoreApplication until the processing ends. Returns the
// exit status: 0 clean, 2 an error message was shown, 1 an unhandled error,
// 3 the main database busy or unreachable, 130 interrupted (Ctrl-C), 143 ended by
// SIGTERM.
int Ejecutar(FabricaObjetos& fabrica, const AjustesCarga& ajustes, const QString& carpeta);

// What every console run does first: Ctrl-C taken over, start-up on the
// console screen, then the title and the database kind printed as the window
// would show them. False when start-up ended the program (its status is
// Eventos::EstadoTerminado()).
bool Arrancar(PantallaConsola& pantalla, FabricaObjetos& fabrica, Global& global,
              const AjustesCarga& ajustes, const QString& carpeta, Arranque::Campos& campos);

} // namespace Consola
