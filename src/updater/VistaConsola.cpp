#include "VistaConsola.h"

#include "Portapapeles.h"

#include "services/PantallaConsola.h"

void VistaConsola::ScriptEnCurso(int, const QString& nombre) {
    m_pantalla.Mensaje1(QStringLiteral("Script: ") + nombre);
}

void VistaConsola::LoteEnCurso(int indice, const QString&) {
    m_pantalla.Mensaje2(QStringLiteral("Lote %1").arg(indice));
}

void VistaConsola::CopiarAlPortapapeles(const QString& texto) {
    PonerEnPortapapeles(texto);
}
