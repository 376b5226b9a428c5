#pragma once

class IConexion;

// Two checks a start of the processing could consult; nothing consults them
// yet (the processing starts the loads without asking). Neither catches
// errors: a failure of the connection goes to the caller.
namespace Verificaciones {

// True when a run holds the lock: the first row of NCM_LOCK names a host. An
// empty table receives the placeholder row ('TEST', '999.999.999.999', the
// server's time, 0) and answers false, so the next call answers true.
bool VerificarEjecucion(IConexion& ConexionNCM);

// Every version is acceptable: always false.
bool VerificarVersion();

} // namespace Verificaciones
