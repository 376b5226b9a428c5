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

void VistaConsola::MensajeDeFallo(const QString& encabezado, const QString& lote) {
    m_pantalla.Mensaje(encabezado, Pantalla::Icono::Critico, QStringLiteral("¡Atencion!"));
    // In place of the clipboard a console may not have: the batch on lines of
    // its own.
    m_pantalla.EscribirError(lote);
}

void VistaConsola::TextoSinEjecutar(const QString& nombre, int lineas, bool sinSeparador) {
    const QString cuantas = lineas == 1 ? QStringLiteral("1 línea no vacía")
                                        : QStringLiteral("%1 líneas no vacías").arg(lineas);
    const QString donde = sinSeparador ? QStringLiteral("no tiene ninguna línea GO")
                                       : QStringLiteral("tiene texto después de su última "
                                                        "línea GO");
    m_pantalla.EscribirError(
        QStringLiteral("Nota: el script %1 %2; %3 no se %4.")
            .arg(nombre, donde, cuantas,
                 lineas == 1 ? QStringLiteral("ejecutó") : QStringLiteral("ejecutaron")));
}
