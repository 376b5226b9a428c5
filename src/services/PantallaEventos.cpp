#include "services/PantallaEventos.h"

#include "services/EstadoSalida.h"

#include <QCoreApplication>

#include <exception>

PantallaEventos::PantallaEventos() {
    m_reloj.start();
}

void PantallaEventos::Ceder() {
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
