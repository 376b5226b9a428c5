#include "services/PantallaConsola.h"

#include "services/ResultadoCarga.h"

#include <QDateTime>

#include <csignal>
#include <cstdio>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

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

// Seconds as m:ss, or h:mm:ss from an hour on.
QString Duracion(qint64 segundos) {
    const qint64 h = segundos / 3600;
    const QString ms =
        QStringLiteral("%1:%2")
            .arg(h > 0 ? (segundos / 60) % 60 : segundos / 60, h > 0 ? 2 : 1, 10, QLatin1Char('0'))
            .arg(segundos % 60, 2, 10, QLatin1Char('0'));
    return h > 0 ? QString::number(h) + QLatin1Char(':') + ms : ms;
}

void Escribir(std::FILE* f, const QString& texto) {
    const QByteArray b = texto.toLocal8Bit();
    std::fwrite(b.constData(), 1, size_t(b.size()), f);
}

} // namespace

void PantallaConsola::InstalarInterrupcion() {
    PantallaEventos::InstalarInterrupcion();
    std::signal(SIGPIPE, SIG_IGN);
}

PantallaConsola::PantallaConsola(QString nombrePrograma, std::FILE* salida, std::FILE* errores)
    : m_nombre(std::move(nombrePrograma)), m_salida(salida), m_errores(errores),
      m_terminal(isatty(fileno(salida)) != 0) {}

PantallaConsola::~PantallaConsola() {
    CerrarLineaViva();
}

void PantallaConsola::CerrarLineaViva() {
    if (!m_lineaViva)
        return;
    // The last values may not have been drawn yet (redraws are spaced): the
    // line that stays on the screen shows them.
    Redibujar(true);
    Escribir(m_salida, QStringLiteral("\n"));
    std::fflush(m_salida);
    m_lineaViva = false;
}

void PantallaConsola::AvisarInterrupcion(int estado, const QString& detalle, bool tambienCtrlC) {
    const QString aviso = AvisoInterrupcion(estado, detalle, tambienCtrlC);
    if (!aviso.isEmpty())
        Nota(aviso);
}

void PantallaConsola::Linea(const QString& texto, bool esContador) {
    if (m_terminal) {
        Redibujar(!esContador);
        return;
    }
    if (esContador) {
        if (m_ultimoContador.isValid() && m_ultimoContador.elapsed() < m_intervaloPlano)
            return;
        m_ultimoContador.restart();
    }
    // HH:mm:ss.zzz written by hand: a format string would be parsed at every line.
    const QTime hora = QTime::currentTime();
    char sello[16];
    std::snprintf(sello, sizeof sello, "%02d:%02d:%02d.%03d ", hora.hour(), hora.minute(),
                  hora.second(), hora.msec());
    Escribir(m_salida, QLatin1String(sello) + texto + QLatin1Char('\n'));
    std::fflush(m_salida);
}

void PantallaConsola::Redibujar(bool forzar) {
    if (!forzar && m_ultimoDibujo.isValid() && m_ultimoDibujo.elapsed() < 100)
        return;
    m_ultimoDibujo.restart();
    QString linea;
    if (m_barra) {
        const int ancho = 20;
        const int llenos = qBound(0, m_progreso, 100) * ancho / 100;
        const QString barra =
            QString(llenos, QLatin1Char('#')) + QString(ancho - llenos, QLatin1Char('-'));
        linea = QStringLiteral("[%1] %2%  ").arg(barra).arg(m_progreso, 3);
    }
    // In a row loop its progress goes first: a narrow terminal cuts the caption.
    if (m_filas.activas)
        linea += TextoAvance() + QStringLiteral("  ") + m_mensaje1;
    else if (!m_registros.isEmpty())
        // The record counter of the change files, which count their rows so.
        linea += QStringLiteral("Registros: ") + m_registros + QStringLiteral("  ") + m_mensaje1 +
                 (m_mensaje2.isEmpty() ? QString() : QStringLiteral("  ") + m_mensaje2);
    else
        linea +=
            m_mensaje1 + (m_mensaje2.isEmpty() ? QString() : QStringLiteral("  ") + m_mensaje2);
    // A line that wraps cannot be redrawn in place: keep it short of the last
    // column.
    linea.truncate(Columnas(m_salida) - 1);
    Escribir(m_salida, QLatin1Char('\r') + linea + QStringLiteral("\x1b[K"));
    std::fflush(m_salida);
    m_lineaViva = true;
}

void PantallaConsola::Mensaje1(const QString& texto) {
    TerminarFilas();
    m_mensaje1 = texto;
    Linea(texto);
}

void PantallaConsola::Mensaje2(const QString& texto) {
    const bool contador = EsContador(texto);
    // The row counter of a loop that reports its progress says less than it.
    if (contador && m_filas.activas)
        return;
    if (!contador)
        TerminarFilas();
    m_mensaje2 = texto;
    if (!texto.isEmpty())
        Linea(QStringLiteral("  ") + texto, contador);
}

void PantallaConsola::Contador(qint64 lineas) {
    // Not even written while the loop's progress says more (as Mensaje2).
    if (m_filas.activas)
        return;
    Mensaje2(QString::number(lineas));
}

void PantallaConsola::Avance(qint64 lineas, qint64 bytesLeidos, qint64 bytesTotales) {
    if (!m_filas.activas) {
        m_filas.activas = true;
        m_filas.inicio.start();
        m_filas.mostradaMs = 0;
    }
    m_filas.lineas = lineas;
    m_filas.leidos = bytesLeidos;
    m_filas.total = bytesTotales;
    // One clock read per line; the line is composed only when it is shown.
    const qint64 ahora = m_filas.inicio.elapsed();
    if (ahora - m_filas.mostradaMs < (m_terminal ? m_intervaloTerminal : m_intervaloPlano))
        return;
    m_filas.mostradaMs = ahora;
    if (m_terminal)
        Redibujar(true);
    else
        Linea(QStringLiteral("  ") + TextoAvance());
}

void PantallaConsola::TerminarFilas() {
    if (!m_filas.activas)
        return;
    m_filas.activas = false;
    if (m_terminal)
        return;
    const qint64 ms = m_filas.inicio.elapsed();
    QString total =
        QStringLiteral("  %1 líneas en %2").arg(m_filas.lineas).arg(Duracion(ms / 1000));
    if (ms > 0)
        total += QStringLiteral(" (%1 líneas/s)").arg(qRound64(m_filas.lineas * 1000.0 / ms));
    Linea(total);
}

QString PantallaConsola::TextoAvance() const {
    return TextoAvance(m_filas.lineas, m_filas.leidos, m_filas.total, m_filas.inicio.elapsed());
}

QString PantallaConsola::TextoAvance(qint64 lineas, qint64 bytesLeidos, qint64 bytesTotales,
                                     qint64 ms) {
    qint64 total = lineas;
    if (bytesLeidos > 0 && bytesTotales > bytesLeidos)
        total =
            qMax(lineas, qint64(double(lineas) * double(bytesTotales) / double(bytesLeidos) + 0.5));
    QString texto = QStringLiteral("%1/~%2 líneas (%3%)")
                        .arg(lineas)
                        .arg(total)
                        .arg(total > 0 ? lineas * 100 / total : 0);
    if (ms > 0 && lineas > 0) {
        const double porSegundo = double(lineas) * 1000.0 / double(ms);
        texto += QStringLiteral("  %1/s  faltan %2")
                     .arg(qRound64(porSegundo))
                     .arg(Duracion(qRound64(double(total - lineas) / porSegundo)));
    }
    return texto;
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
    m_registros = texto;
    if (!texto.isEmpty())
        Linea(QStringLiteral("Registros: ") + texto, EsContador(texto));
}

void PantallaConsola::CambiarPuntero(Puntero) {}

void PantallaConsola::Mensaje(const QString& texto, Icono icono, const QString& titulo) {
    // After Ctrl-C the run is ending: what failed because the operator ended a
    // wait is not an error of the run.
    AtenderInterrupcion();
    if (FinPedido())
        return;
    if (icono != Icono::Informacion)
        m_huboError = true;
    CerrarLineaViva();
    QString limpio = texto;
    limpio.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Escribir(m_errores,
             QStringLiteral("[%1] %2\n").arg(titulo.isEmpty() ? m_nombre : titulo, limpio));
    std::fflush(m_errores);
}

void PantallaConsola::Fin(const ResultadoProceso& resultado) {
    // What stays on the screen, or in the log, once the run has ended.
    Informar(QStringLiteral("Resumen:"));
    for (const QString& linea : resultado.Resumen())
        Informar(QStringLiteral("  ") + linea);
    Mensaje(QStringLiteral("Fin del proceso"), Icono::Informacion, QString());
}

void PantallaConsola::Nota(const QString& texto) {
    CerrarLineaViva();
    EscribirError(QStringLiteral("[%1] %2").arg(m_nombre, texto));
}

void PantallaConsola::Informar(const QString& texto) {
    if (!m_terminal) {
        Linea(texto);
        return;
    }
    CerrarLineaViva();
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
