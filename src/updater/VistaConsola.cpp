#include "VistaConsola.h"

#include "Portapapeles.h"

#include "services/PantallaConsola.h"

VistaConsola::VistaConsola(PantallaConsola& pantalla, bool terminal)
    : m_pantalla(pantalla), m_terminal(terminal) {}

void VistaConsola::ScriptEnCurso(int, const QString& nombre) {
    m_pantalla.Mensaje1(QStringLiteral("Script: ") + nombre);
    // The first batch of each script is shown at once.
    m_ultimoLote.invalidate();
}

void VistaConsola::LoteEnCurso(int indice, const QString&) {
    if (!m_terminal)
        return;
    if (m_ultimoLote.isValid() && m_ultimoLote.elapsed() < kIntervaloLoteMs)
        return;
    m_ultimoLote.start();
    m_pantalla.Mensaje2(QStringLiteral("Lote %1").arg(indice));
}

void VistaConsola::CopiarAlPortapapeles(const QString& texto) {
    PonerEnPortapapeles(texto);
}

void VistaConsola::MensajeDeFallo(const QString& encabezado, const QString& lote) {
    m_pantalla.Mensaje(encabezado, Pantalla::Icono::Critico, QStringLiteral("¡Atencion!"));
    // In place of the clipboard a console may not have: the batch on lines of
    // its own.
    m_pantalla.EscribirError(lote);
}
