#include "Proceso.h"

#include "nomenclature/CargaNomenclatura.h"
#include "services/Pantalla.h"
#include "suffixes/CargaSufijos.h"

#include <QElapsedTimer>
#include <QTimer>

namespace Proceso {

Inicio::Inicio(QTimer& timer, std::function<void()> comando)
    : m_timer(timer), m_comando(std::move(comando)) {
    timer.setInterval(EsperaInicioMs);
    // One second, not anywhere within the 5 % a coarse timer may take.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
        m_timer.stop();
        if (m_listo)
            m_comando();
        else
            m_pendiente = true;
    });
}

void Inicio::Listo() {
    m_listo = true;
    if (m_pendiente) {
        m_pendiente = false;
        QTimer::singleShot(0, &m_timer, [this] { m_comando(); });
    }
}

ResultadoProceso CmdProcNCM(Global& global, Pantalla& pantalla, const Entradas& entradas) {
    ResultadoProceso resultado;
    CmdProcNCM(global, pantalla, entradas, resultado);
    return resultado;
}

void CmdProcNCM(Global& global, Pantalla& pantalla, const Entradas& entradas,
                ResultadoProceso& resultado) {
    resultado = ResultadoProceso();
    const DependenciasCarga dependencias = DependenciasCarga::De(global, pantalla);
    QElapsedTimer reloj;
    reloj.start();
    resultado.cargas << CargaNomenclatura(dependencias)
                            .GenerarNCMCompleto(entradas.TxtNCM(), entradas.LbExAct());
    resultado.cargas.last().segundos = double(reloj.restart()) / 1000.0;
    // An end asked for while the first load was ending (a wait it gave up)
    // stops here, before the second shows its first step.
    pantalla.Ceder();
    resultado.cargas
        << CargaSufijos(dependencias).GenerarSUFCompleto(entradas.TxtSuf(), entradas.LbExAct());
    resultado.cargas.last().segundos = double(reloj.elapsed()) / 1000.0;
    pantalla.Fin(resultado);
}

} // namespace Proceso
