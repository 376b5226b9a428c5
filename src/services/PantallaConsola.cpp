#include "services/PantallaConsola.h"

#include <QDateTime>

#include <atomic>
#include <csignal>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_interrupcion{false};

extern "C" void AlInterrumpir(int) {
    g_interrupcion.store(true);
}

bool EsContador(const QString& texto) {
    if (texto.isEmpty())
        return false;
    for (QChar c : texto)
        if (!c.isDigit())
            return false;
    return true;
}

// The columns of the terminal; 80 when it does not say.
int Columnas(std::FILE* f) {
    winsize tamano{};
    if (ioctl(fileno(f), TIOCGWINSZ, &tamano) == 0 && tamano.ws_col > 0)
        return tamano.ws_col;
    return 80;
}

void Escribir(std::FILE* f, const QString& texto) {
    const QByteArray b = texto.toLocal8Bit();
    std::fwrite(b.constData(), 1, size_t(b.size()), f);
}

} // namespace

PantallaConsola::PantallaConsola(QString nombrePrograma, std::FILE* salida, std::FILE* errores)
    : m_nombre(std::move(nombrePrograma)), m_salida(salida), m_errores(errores),
      m_terminal(isatty(fileno(salida)) != 0) {}

PantallaConsola::~PantallaConsola() {
    if (m_lineaViva) {
        Redibujar(true);
        Escribir(m_salida, QStringLiteral("\n"));
        std::fflush(m_salida);
    }
}

void PantallaConsola::InstalarInterrupcion() {
    struct sigaction accion {};
    accion.sa_handler = AlInterrumpir;
    sigemptyset(&accion.sa_mask);
    // A read or write under way goes on: the run ends at the next yield, not
    // with an I/O error of the interrupted call.
    accion.sa_flags = SA_RESTART;
    sigaction(SIGINT, &accion, nullptr);
    sigset_t senales;
    sigemptyset(&senales);
    sigaddset(&senales, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &senales, nullptr);
}

bool PantallaConsola::InterrupcionPedida() {
    return g_interrupcion.load();
}

void PantallaConsola::Linea(const QString& texto, bool esContador) {
    if (m_terminal) {
        Redibujar(!esContador);
        return;
    }
    if (esContador) {
        if (m_ultimoContador.isValid() && m_ultimoContador.elapsed() < 1000)
            return;
        m_ultimoContador.restart();
    }
    Escribir(m_salida, QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz ")) +
                           texto + QLatin1Char('\n'));
    std::fflush(m_salida);
}

void PantallaConsola::Redibujar(bool forzar) {
    if (!forzar && m_ultimoDibujo.isValid() && m_ultimoDibujo.elapsed() < 100)
        return;
    m_ultimoDibujo.restart();
    const int ancho = 20;
    const int llenos = qBound(0, m_progreso, 100) * ancho / 100;
    const QString barra =
        QString(llenos, QLatin1Char('#')) + QString(ancho - llenos, QLatin1Char('-'));
    QString linea = QStringLiteral("[%1] %2%  %3").arg(barra).arg(m_progreso, 3).arg(m_mensaje1);
    if (!m_mensaje2.isEmpty())
        linea += QStringLiteral("  ") + m_mensaje2;
    // A line that wraps cannot be redrawn in place: keep it short of the last
    // column.
    linea.truncate(Columnas(m_salida) - 1);
    Escribir(m_salida, QLatin1Char('\r') + linea + QStringLiteral("\x1b[K"));
    std::fflush(m_salida);
    m_lineaViva = true;
}

void PantallaConsola::Mensaje1(const QString& texto) {
    m_mensaje1 = texto;
    Linea(texto);
}

void PantallaConsola::Mensaje2(const QString& texto) {
    m_mensaje2 = texto;
    if (!texto.isEmpty())
        Linea(QStringLiteral("  ") + texto, EsContador(texto));
}

void PantallaConsola::Progreso(int valor) {
    m_progreso = valor;
    if (m_terminal)
        Redibujar(false);
    else
        Linea(QStringLiteral("%1%").arg(valor));
}

void PantallaConsola::FechaNcm(const QString& texto) {
    Linea(QStringLiteral("Fecha NCM: ") + texto);
}

void PantallaConsola::Registros(const QString& texto) {
    if (!texto.isEmpty())
        Linea(QStringLiteral("Registros: ") + texto, EsContador(texto));
}

void PantallaConsola::CambiarPuntero(Puntero) {}

void PantallaConsola::Ceder() {
    if (g_interrupcion.load())
        PedirFin(130);
    PantallaEventos::Ceder();
}

void PantallaConsola::Mensaje(const QString& texto, Icono icono, const QString& titulo) {
    if (icono != Icono::Informacion)
        m_huboError = true;
    if (m_lineaViva) {
        Escribir(m_salida, QStringLiteral("\n"));
        std::fflush(m_salida);
        m_lineaViva = false;
    }
    QString limpio = texto;
    limpio.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Escribir(m_errores,
             QStringLiteral("[%1] %2\n").arg(titulo.isEmpty() ? m_nombre : titulo, limpio));
    std::fflush(m_errores);
}

void PantallaConsola::Nota(const QString& texto) {
    if (m_lineaViva) {
        Escribir(m_salida, QStringLiteral("\n"));
        std::fflush(m_salida);
        m_lineaViva = false;
    }
    EscribirError(QStringLiteral("[%1] %2").arg(m_nombre, texto));
}

void PantallaConsola::Informar(const QString& texto) {
    if (!m_terminal) {
        Linea(texto);
        return;
    }
    if (m_lineaViva) {
        Escribir(m_salida, QStringLiteral("\n"));
        m_lineaViva = false;
    }
    Escribir(m_salida, texto + QLatin1Char('\n'));
    std::fflush(m_salida);
}

void PantallaConsola::EscribirError(const QString& texto) {
    QString limpio = texto;
    limpio.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Escribir(m_errores, limpio);
    if (!limpio.endsWith(QLatin1Char('\n')))
        Escribir(m_errores, QStringLiteral("\n"));
    std::fflush(m_errores);
}
