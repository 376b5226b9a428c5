/*
 * Asks NCM_LOCK through the caller's connection whether a host is recorded, adding a row when the
 * query yields none; the version check consults nothing.
 */
#include "Verificaciones.h"

#include "services/Componentes.h"

#include <memory>

namespace Verificaciones {

bool VerificarEjecucion(IConexion& ConexionNCM) {
    std::unique_ptr<IConjuntoRegistros> rs;
    ConexionNCM.setSql(QStringLiteral("Select * From NCM_LOCK"));
    if (ConexionNCM.crearrs(rs)) {
        // A null or empty HostName counts as no host: the answer is false and no row is inserted.
        const QVariant host = rs->Valor(QStringLiteral("HostName"));
        return host.isValid() && !host.toString().isEmpty();
    }
    // getdate() whatever the kind of database: the server's own clock.
    ConexionNCM.setSql(
        QStringLiteral("Insert into NCM_LOCK (HOSTNAME,HOST_IP,TIMESTAMP_START,TIMESTAMP_END,"
                       "SUCESS)") +
        QStringLiteral(" Values ('TEST','999.999.999.999',getdate(),getdate(),0)"));
    // Takes no statement of its own, so setSql must come first.
    ConexionNCM.Ejecutar();
    return false;
}

bool VerificarVersion() {
    return false;
}

} // namespace Verificaciones
