// The exit status a run's outcome gives: a scheduler retries on 3 and asks
// someone to look on 2, so neither may hide the other's case or pass for 0.
#include "services/ResultadoCarga.h"

#include <gtest/gtest.h>

namespace {

using D = ResultadoCarga::Desenlace;

ResultadoCarga Carga(D desenlace, qint64 rechazadas = 0, qint64 sinLeer = 0) {
    ResultadoCarga c;
    c.tabla = QStringLiteral("T");
    c.desenlace = desenlace;
    c.rechazadas = rechazadas;
    c.sinLeer = sinLeer;
    return c;
}

} // namespace

TEST(ResultadoCarga, ElEstadoDeSalidaDeCadaDesenlace) {
    const struct {
        const char* caso;
        QVector<ResultadoCarga> cargas;
        bool mensajeDeError;
        int estado;
    } casos[] = {
        {"dos confirmadas", {Carga(D::Confirmada), Carga(D::Confirmada)}, false, 0},
        // Lines after the empty line are told, but the run did what the file asks.
        {"líneas sin leer", {Carga(D::Confirmada), Carga(D::Confirmada, 0, 20)}, false, 0},
        {"un mensaje de error", {Carga(D::Confirmada), Carga(D::Confirmada)}, true, 2},
        {"líneas rechazadas", {Carga(D::Confirmada), Carga(D::Confirmada, 3)}, false, 2},
        {"deshecha", {Carga(D::Revertida), Carga(D::Confirmada)}, true, 2},
        {"por sentencia, cortada", {Carga(D::Confirmada), Carga(D::Parcial)}, true, 2},
        {"sin empezar", {Carga(D::SinEmpezar), Carga(D::Confirmada)}, false, 2},
        {"base ocupada", {Carga(D::BaseNoDisponible), Carga(D::Confirmada)}, true, 3},
        // A later run finds the database free and then tells the other fault.
        {"base ocupada y archivo malo",
         {Carga(D::SinEmpezar), Carga(D::BaseNoDisponible)},
         true,
         3},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        ResultadoProceso r;
        r.cargas = caso.cargas;
        EXPECT_EQ(r.EstadoSalida(caso.mensajeDeError), caso.estado);
    }
}

TEST(ResultadoCarga, ElAvisoNombraLoQueQuedoAfuera) {
    ResultadoProceso r;
    r.cargas = {Carga(D::Confirmada), Carga(D::Confirmada)};
    EXPECT_EQ(r.Aviso(), QString());
    r.cargas = {Carga(D::Confirmada, 0, 1), Carga(D::Confirmada, 1, 2)};
    EXPECT_EQ(r.Aviso(), QStringLiteral("No se cargó todo: 1 línea rechazada y 3 líneas sin leer "
                                        "(ver los detalles)."));
}
