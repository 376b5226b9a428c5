#include "VistaConsola.h"

#include "Portapapeles.h"
#include "RevisionScripts.h"

#include "services/PantallaConsola.h"

VistaConsola::VistaConsola(PantallaConsola& pantalla, bool terminal)
    : m_pantalla(pantalla), m_terminal(terminal) {
    m_pantalla.SinBarra();
}

void VistaConsola::ScriptEnCurso(int, const QString& nombre) {
    // The previous script's batch does not stay beside this one's name.
    if (m_terminal)
        m_pantalla.Mensaje2(QString());
    m_pantalla.Mensaje1(QStringLiteral("Script: ") + nombre);
    // The first batch of each script is shown at once.
    m_ultimoLote.invalidate();
    m_loteRecibido = m_loteMostrado = -1;
}

void VistaConsola::LoteEnCurso(int indice, const QString&) {
    if (!m_terminal)
        return;
    m_loteRecibido = indice;
    if (m_ultimoLote.isValid() && m_ultimoLote.elapsed() < kIntervaloLoteMs)
        return;
    m_ultimoLote.start();
    MostrarLote();
}

void VistaConsola::MostrarLote() {
    m_loteMostrado = m_loteRecibido;
    m_pantalla.Mensaje2(QStringLiteral("Lote %1").arg(m_loteRecibido));
}

void VistaConsola::CopiarAlPortapapeles(const QString& texto) {
    PonerEnPortapapeles(texto);
}

void VistaConsola::MensajeDeFallo(const QString& descripcion, const QString& donde,
                                  const QString& lote) {
    // The line left on the screen names the batch the message names, even one
    // that came too soon after the last to be drawn.
    if (m_loteRecibido != m_loteMostrado)
        MostrarLote();
    m_pantalla.Mensaje(descripcion + donde, Pantalla::Icono::Critico, QStringLiteral("¡Atencion!"));
    // In place of the clipboard a console may not have: the batch on lines of
    // its own.
    m_pantalla.EscribirError(lote);
}

QString VistaConsola::TextoConfirmado(int scripts, int lotes, qint64 milisegundos) {
    return QStringLiteral("Actualización confirmada: %1 y %2 aplicados en %3 s.")
        .arg(RevisionScripts::Cuenta(scripts, "script", "scripts"),
             RevisionScripts::Cuenta(lotes, "lote", "lotes"),
             QString::number(double(milisegundos) / 1000.0, 'f', 2)
                 .replace(QLatin1Char('.'), QLatin1Char(',')));
}

void VistaConsola::MostrarComprobacion(const QString& listado, const QString& conclusion,
                                       bool empezaria) {
    // Line by line: in a log each carries its time, as every other line does.
    if (!listado.isEmpty())
        for (const QString& linea : listado.split(QLatin1Char('\n')))
            m_pantalla.Informar(linea);
    if (empezaria)
        m_pantalla.Informar(conclusion);
    else
        m_pantalla.Mensaje(conclusion, Pantalla::Icono::Critico, QStringLiteral("¡Atencion!"));
}

void VistaConsola::Confirmado(int scripts, int lotes, qint64 milisegundos) {
    m_pantalla.Informar(TextoConfirmado(scripts, lotes, milisegundos));
}
