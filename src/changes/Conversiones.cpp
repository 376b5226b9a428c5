#include "changes/Conversiones.h"

#include "services/Texto.h"

#include <QByteArray>

namespace {

enum class Pagina { Ansi, Oem };

// One byte per UTF-16 unit: the unit's byte in the code page, or "?" when the
// page has no such character (a lone surrogate half included).
QByteArray UnBytePorCaracter(const QString& texto, Pagina pagina) {
    QByteArray bytes;
    bytes.reserve(texto.size());
    for (const QChar c : texto) {
        const QString caracter(c);
        const QByteArray b =
            pagina == Pagina::Ansi ? Texto::HaciaAnsi(caracter) : Texto::HaciaOem(caracter);
        const bool equivale =
            b.size() == 1 &&
            (pagina == Pagina::Ansi ? Texto::DesdeAnsi(b) : Texto::DesdeOem(b)) == caracter;
        bytes += equivale ? b.at(0) : '?';
    }
    return bytes;
}

} // namespace

namespace Conversiones {

QString ASCIIaANSI(const QString& tx0) {
    const QString caracteres = Texto::DesdeOem(UnBytePorCaracter(tx0, Pagina::Ansi));
    return Texto::DesdeAnsi(UnBytePorCaracter(caracteres, Pagina::Ansi));
}

QVariant ANSIaASCII(const QString& tx0) {
    const QString caracteres = Texto::DesdeAnsi(UnBytePorCaracter(tx0, Pagina::Ansi));
    return QVariant(Texto::DesdeAnsi(UnBytePorCaracter(caracteres, Pagina::Oem)));
}

} // namespace Conversiones
