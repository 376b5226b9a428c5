#include "Proceso.h"

#include "nomenclature/CargaNomenclatura.h"
#include "services/Pantalla.h"
#include "suffixes/CargaSufijos.h"

#include <QTimer>

namespace Proceso {

void EnlazarInicio(QTimer& timer, std::function<void()> comando) {
    timer.setInterval(EsperaInicioMs);
    // One second, not anywhere within the 5 % a coarse timer may take.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&timer, comando = std::move(comando)] {
        timer.stop();
        comando();
    });
}

void CmdProcNCM(Global& global, Pantalla& pantalla, const Entradas& entradas) {
    CargaNomenclatura(global, pantalla).GenerarNCMCompleto(entradas.TxtNCM(), entradas.LbExAct());
    CargaSufijos(global, pantalla).GenerarSUFCompleto(entradas.TxtSuf(), entradas.LbExAct());
    pantalla.Mensaje(QStringLiteral("Fin del proceso"), Pantalla::Icono::Informacion);
}

} // namespace Proceso
