#pragma once

#include <QString>

// The window lives in a module of its own, tariffload-ventana.so in the program
// folder, loaded only when the window is to be shown: the console runs never
// load Qt Widgets and Gui and the libraries they bring. The module holds its
// own copy of the core's state, so its entry point runs the whole window path
// from the command line itself (OpcionesTariffload::Aplicar).
namespace ModuloVentana {

// The module's file name and the C name of its entry point, which returns the
// program's exit status.
inline const QString kArchivo = QStringLiteral("tariffload-ventana.so");
inline constexpr char kEntrada[] = "tariffload_ventana";
using Entrada = int (*)(int argc, char** argv);

// The folder of the running executable (links resolved), before any
// application exists; native separators.
QString CarpetaPrograma(const char* argv0);

// Loads the module of the program folder and runs its entry point. A module
// that is missing, cannot be loaded or has no entry point is told on standard
// error, with the console named, and ends with 1.
int Ejecutar(int argc, char** argv, const QString& carpetaPrograma);

} // namespace ModuloVentana
