#pragma once

#include <QString>

class FabricaObjetos;

// The unattended run (tariffload --consola): the same start-up, start timer and
// processing as the window, on the console screen and with no display.
namespace Consola {

// Runs in the current QCoreApplication until the processing ends. Returns the
// exit status: 0 clean, 2 an error message was shown, 1 an unhandled error,
// 130 interrupted (Ctrl-C).
int Ejecutar(FabricaObjetos& fabrica, const QString& lineaComandos, const QString& carpeta);

} // namespace Consola
