// The execution lock on NCM_LOCK of the embedded main database, through the
// broker's own connection.
#include "support/CarpetaPrueba.h"

#include "Verificaciones.h"
#include "services/Global.h"

#include <gtest/gtest.h>

namespace {

// Each instance has a folder and database of its own, so no lock row carries over from one test,
// or one table entry, to the next.
struct Bloqueo {
    CarpetaPrueba carpeta;
    Global global;
    Bloqueo() {
        carpeta.CrearBasePrincipal();
        carpeta.EscribirBroker();
        carpeta.Conectar(global);
    }
    bool Verificar() { return Verificaciones::VerificarEjecucion(*global.ConexionNCM); }
    // The times differ on each run, so they are reduced to 1 for set and 0 for null.
    QStringList Filas() {
        return carpeta.Consultar(QStringLiteral(
            "select HOSTNAME, HOST_IP, SUCESS, TIMESTAMP_START is not null, TIMESTAMP_END is "
            "not null from NCM_LOCK"));
    }
};

} // namespace

TEST(VerificarEjecucion, UnaTablaVaciaRecibeLaFilaDePruebaYLaSiguienteLlamadaVeElBloqueo) {
    Bloqueo b;
    EXPECT_FALSE(b.Verificar());
    EXPECT_EQ(b.Filas(), QStringList(QStringLiteral("TEST|999.999.999.999|0|1|1")));
    // The first call left a row with TEST as its host; a host that is not empty is what the second
    // call takes for a lock.
    EXPECT_TRUE(b.Verificar());
    EXPECT_EQ(b.Filas().size(), 1);
}

TEST(VerificarEjecucion, LaPrimeraFilaDecidePorSuHost) {
    const struct {
        const char* nombre;
        const char* fila;
        bool bloqueado;
    } casos[] = {
        {"host", "('pc-07', '10.0.0.7', 1)", true},
        {"host vacio", "('', '10.0.0.7', 1)", false},
        {"host nulo", "(NULL, NULL, NULL)", false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        Bloqueo b;
        b.carpeta.EjecutarEnBase(QStringLiteral("insert into NCM_LOCK (HOSTNAME, HOST_IP, SUCESS) "
                                                "values ") +
                                 QLatin1String(caso.fila));
        // The test row is for an empty table only: where a row exists, the check must leave the
        // table as it was, whichever way it answers.
        const QStringList antes = b.Filas();
        EXPECT_EQ(b.Verificar(), caso.bloqueado);
        EXPECT_EQ(b.Filas(), antes);
    }
}

TEST(VerificarVersion, SiempreFalso) {
    EXPECT_FALSE(Verificaciones::VerificarVersion());
}
