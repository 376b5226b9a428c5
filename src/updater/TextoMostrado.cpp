/*
 * Walks the text once, line by line, copying each line with its own ending and marking with "…"
 * whatever passes the line or width limit.
 */
#include "TextoMostrado.h"

namespace TextoMostrado {

Corte Recortar(QStringView texto, int lineas) {
    Corte corte;
    const qsizetype largo = texto.size();
    qsizetype inicio = 0;
    while (inicio < largo) {
        // Tested only while text remains: exactly 24 lines, even with a final line end, stay
        // unmarked under a limit of 24.
        if (corte.lineas == lineas) {
            corte.recortado = true;
            corte.texto += QStringLiteral("…");
            break;
        }
        qsizetype fin = inicio;
        while (fin < largo && texto.at(fin) != QLatin1Char('\r') &&
               texto.at(fin) != QLatin1Char('\n'))
            ++fin;
        qsizetype siguiente = fin;
        // CR and then LF are taken together, so CR LF counts one line, not two.
        if (siguiente < largo && texto.at(siguiente) == QLatin1Char('\r'))
            ++siguiente;
        if (siguiente < largo && texto.at(siguiente) == QLatin1Char('\n'))
            ++siguiente;
        // The line end is outside the width: 100 characters plus CR LF pass whole.
        if (fin - inicio > kAncho) {
            corte.recortado = true;
            // Never half a character outside the Basic Multilingual Plane.
            const qsizetype ancho =
                texto.at(inicio + kAncho - 1).isHighSurrogate() ? kAncho - 1 : kAncho;
            corte.texto += texto.mid(inicio, ancho);
            corte.texto += QStringLiteral("…");
            corte.texto += texto.mid(fin, siguiente - fin);
        } else {
            corte.texto += texto.mid(inicio, siguiente - inicio);
        }
        inicio = siguiente;
        ++corte.lineas;
    }
    return corte;
}

} // namespace TextoMostrado
