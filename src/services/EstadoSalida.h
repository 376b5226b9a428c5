#pragma once

// The exit statuses of both programs, as a scheduler reads them.
namespace EstadoSalida {
// Finished with no error message shown.
constexpr int Terminado = 0;
// Ended by an unhandled error (dbpatch: the run was rolled back or refused).
constexpr int NoControlado = 1;
// Finished, but an error message was shown (or the command line was refused).
constexpr int ErrorInformado = 2;
// The main database was busy or could not be reached: nothing was changed and
// a later run may succeed.
constexpr int BaseNoDisponible = 3;
// Interrupted by Ctrl-C.
constexpr int Interrumpido = 130;
// Stopped by SIGTERM (a service manager's stop), as Ctrl-C stops a run.
constexpr int DetenidoPorSigterm = 143;
} // namespace EstadoSalida
