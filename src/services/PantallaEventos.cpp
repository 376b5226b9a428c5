#include "services/PantallaEventos.h"

#include "services/EstadoSalida.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <exception>

#include <csignal>

namespace {

// The signal that asked for the end: the first one counts.
std::atomic<int> g_senal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void AlInterrumpir(int senal) {
    int ninguna = 0;
    g_senal.compare_exchange_strong(ninguna, senal);
}

// How often a signal is looked for while nothing yields.
constexpr int VigiliaMs = 100;

} // namespace

PantallaEventos::PantallaEventos() {
    m_reloj.start();
}

void PantallaEventos::InstalarInterrupcion() {
    struct sigaction accion {};
    accion.sa_handler = AlInterrumpir;
    sigemptyset(&accion.sa_mask);
    // A read or write under way goes on: the run ends at the next yield, not
    // with an I/O error of the interrupted call.
    accion.sa_flags = SA_RESTART;
    sigset_t senales;
    sigemptyset(&senales);
    // SIGTERM is how a service manager stops a program: the same end as Ctrl-C.
    for (int senal : {SIGINT, SIGTERM}) {
        sigaction(senal, &accion, nullptr);
        sigaddset(&senales, senal);
    }
    pthread_sigmask(SIG_UNBLOCK, &senales, nullptr);
}

bool PantallaEventos::InterrupcionPedida() {
    return g_senal.load(std::memory_order_relaxed) != 0;
}

int PantallaEventos::EstadoInterrupcion() {
    switch (g_senal.load()) {
    case SIGINT:
        return EstadoSalida::Interrumpido;
    case SIGTERM:
        return EstadoSalida::DetenidoPorSigterm;
    default:
        return 0;
    }
}

QString PantallaEventos::TextoInterrupcion() {
    switch (g_senal.load()) {
    case SIGINT:
        return QStringLiteral("Interrumpido (Ctrl-C)");
    case SIGTERM:
        return QStringLiteral("Terminado por SIGTERM");
    default:
        return QString();
    }
}

QString PantallaEventos::AvisoInterrupcion(int estado, const QString& detalle, bool tambienCtrlC) {
    if (estado == 0 || estado != EstadoInterrupcion())
        return QString();
    if (g_senal.load() != SIGTERM && !tambienCtrlC)
        return QString();
    return TextoInterrupcion() + QStringLiteral(": ") + detalle;
}

void PantallaEventos::VigilarInterrupcion(QObject& dueno) {
    auto* vigilia = new QTimer(&dueno);
    vigilia->setInterval(VigiliaMs);
    QObject::connect(vigilia, &QTimer::timeout, vigilia, [this] {
        if (!InterrupcionPedida())
            return;
        AtenderInterrupcion();
        // Leaves every event loop, a box's included; a load under way ends at
        // its next yield.
        Eventos::Terminar(EstadoInterrupcion());
    });
    vigilia->start();
}

void PantallaEventos::AtenderInterrupcion() {
    if (InterrupcionPedida())
        PedirFin(EstadoInterrupcion());
}

void PantallaEventos::Ceder() {
    AtenderInterrupcion();
    // The loads yield after every field, about a million times a second:
    // reading the clock on every call would cost more than the cutting. Every
    // 32nd call still reads it thousands of times within the 15 ms.
    if (--m_hastaReloj <= 0) {
        m_hastaReloj = 32;
        if (m_pronto || m_reloj.elapsed() >= 15) {
            m_pronto = false;
            QCoreApplication::processEvents();
            m_reloj.restart();
        }
    }
    if (m_finPedido)
        throw FinPrograma{m_estadoFin};
}

void PantallaEventos::CederVarias(int veces) {
    if (veces <= 0)
        return;
    // The calls but the last only count towards the next clock read.
    m_hastaReloj -= veces - 1;
    Ceder();
}

bool PantallaEventos::SeguirEsperando() {
    AtenderInterrupcion();
    // Called between the engine's tries, some 10 ms apart.
    QCoreApplication::processEvents();
    m_reloj.restart();
    return !m_finPedido;
}

void PantallaEventos::PedirFin(int estado) {
    if (m_finPedido)
        return;
    m_finPedido = true;
    m_estadoFin = estado;
}

namespace Eventos {

namespace {
int g_estadoTerminado = -1;
}

QString TextoErrorNoControlado(long numero, const QString& descripcion) {
    return QStringLiteral("Se ha producido el error '%1' en tiempo de ejecución:\r\n\r\n%2")
        .arg(numero)
        .arg(descripcion);
}

void Terminar(int estado) {
    if (g_estadoTerminado < 0)
        g_estadoTerminado = estado;
    QCoreApplication::exit(g_estadoTerminado);
}

int EstadoTerminado() {
    return g_estadoTerminado;
}

void OlvidarTerminacion() {
    g_estadoTerminado = -1;
}

bool Proteger(Pantalla& pantalla, const std::function<void()>& entrada) {
    auto informar = [&pantalla](long numero, const QString& descripcion,
                                int estado = EstadoSalida::NoControlado) {
        try {
            pantalla.Mensaje(TextoErrorNoControlado(numero, descripcion), Pantalla::Icono::Critico);
        } catch (...) {
            // The report itself must not throw through the event loop.
        }
        Terminar(estado);
    };
    try {
        entrada();
        return true;
    } catch (const FinPrograma& fin) {
        Terminar(fin.estado);
    } catch (const BaseNoDisponible& e) {
        // Worth another try later: a scheduler tells it from a fault by its status.
        informar(e.Numero(), e.Descripcion(), EstadoSalida::BaseNoDisponible);
    } catch (const ErrorSistema& e) {
        informar(e.Numero(), e.Descripcion());
    } catch (const std::exception& e) {
        informar(NumeroError::ErrorDeAplicacion, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        informar(NumeroError::ErrorDeAplicacion, QStringLiteral("Error desconocido"));
    }
    return false;
}

} // namespace Eventos
