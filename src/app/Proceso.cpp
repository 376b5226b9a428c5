#include "Proceso.h"

#include "nomenclature/CargaNomenclatura.h"
#include "services/Pantalla.h"
#include "suffixes/CargaSufijos.h"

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

void CmdProcNCM(Global& global, Pantalla& pantalla, const Entradas& entradas) {
    CargaNomenclatura(global, pantalla).GenerarNCMCompleto(entradas.TxtNCM(), entradas.LbExAct());
    // An end asked for while the first load was ending (a wait it gave up)
    // stops here, before the second shows its first step.
    pantalla.Ceder();
    CargaSufijos(global, pantalla).GenerarSUFCompleto(entradas.TxtSuf(), entradas.LbExAct());
    pantalla.Mensaje(QStringLiteral("Fin del proceso"), Pantalla::Icono::Informacion);
}

} // namespace Proceso
