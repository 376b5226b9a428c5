/*
 * Copies refused lines of an input file, byte for byte, into a companion file, each under a
 * heading with its number and the engine's text. One pass over the input is matched against the
 * list of rejects, and the result is gathered in memory. The output is opened only once every
 * reject has found its line, so a failure before that leaves an earlier companion file untouched.
 */
#include "services/ArchivoRechazos.h"

#include "services/ArchivoEntrada.h"
#include "services/ArchivoSalida.h"
#include "services/Texto.h"

#include <QFile>
#include <QFileInfo>

namespace ArchivoRechazos {

QString Ruta(const QString& origen) {
    return origen + QStringLiteral(".rechazos.txt");
}

// The rejects must come in ascending line order with no line repeated, since the input is never
// rewound. An empty list still writes an empty file.
QString Escribir(const QString& origen, bool utf8,
                 const QVector<TransaccionCarga::Rechazo>& rechazos) {
    const auto codificar = [utf8](const QString& texto) {
        return utf8 ? texto.toUtf8() : Texto::HaciaAnsi(texto);
    };
    // The lines are taken from the file again, as bytes: what the load read
    // was decoded and had its apostrophes replaced.
    QFile entrada(origen);
    if (!entrada.open(QIODevice::ReadOnly))
        return entrada.errorString();
    QByteArray contenido;
    QByteArray linea;
    int numero = 0;
    qsizetype siguiente = 0;
    while (siguiente < rechazos.size()) {
        const qint64 largo = ArchivoEntrada::LeerLinea(entrada, linea);
        if (largo < 0)
            return entrada.errorString();
        if (largo == 0)
            break;
        if (++numero != rechazos.at(siguiente).linea)
            continue;
        QByteArrayView bytes(linea.constData(), largo);
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        // "abc\r\n" is cut to "abc" here, so the CR LF added below is not doubled.
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        if (numero == 1 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        // The engine's text on one line, whatever line ends it carries.
        QString texto = rechazos.at(siguiente).texto;
        // The pair goes first, so that a CR LF becomes one space and not two.
        texto.replace(QLatin1String("\r\n"), QLatin1String(" "));
        texto.replace(QLatin1Char('\n'), QLatin1Char(' '));
        texto.replace(QLatin1Char('\r'), QLatin1Char(' '));
        // The engine's text is put in last, so a "%1" inside it stays as it is.
        contenido += codificar(QStringLiteral("Línea %1: %2").arg(numero).arg(texto));
        contenido += "\r\n";
        contenido += bytes;
        contenido += "\r\n";
        ++siguiente;
    }
    if (siguiente < rechazos.size())
        return QStringLiteral("el archivo %1 ya no tiene la línea %2")
            .arg(origen)
            .arg(rechazos.at(siguiente).linea);

    ArchivoSalida salida(Ruta(origen));
    if (!salida.Abrir() || !salida.Escribir(contenido) || !salida.Confirmar())
        return salida.Error();
    return QString();
}

QString Quitar(const QString& origen) {
    QFile archivo(Ruta(origen));
    if (!QFileInfo::exists(archivo.fileName()) || archivo.remove())
        return QString();
    return archivo.errorString();
}

} // namespace ArchivoRechazos
