#pragma once

// tariffload in its window: start-up while the window loads, the start timer,
// the processing, until the window is closed. The body of the window module.
namespace Ventana {

// Reads the command line again and applies it (the module's copy of the core
// state is not main's), then runs in a QApplication of its own. Returns the
// exit status.
int Ejecutar(int argc, char** argv);

} // namespace Ventana
