#include "services/ArchivoEntrada.h"

#include <QFile>
#include <QStringDecoder>

namespace ArchivoEntrada {

namespace {

const QByteArray kMarcaUtf8("\xEF\xBB\xBF");

// The reading loop stops at a line that starts with its line end.
bool EsLineaVacia(const QByteArray& linea) {
    return linea.isEmpty() || linea.at(0) == '\r' || linea.at(0) == '\n';
}

bool EsEnBlanco(const QByteArray& linea) {
    return linea.trimmed().isEmpty();
}

} // namespace

Revision Revisar(const QString& ruta) {
    Revision r;
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly)) {
        r.problema = QStringLiteral("no se puede leer (%1)").arg(archivo.errorString());
        return r;
    }
    if (archivo.size() == 0) {
        r.problema = QStringLiteral("está vacío");
        return r;
    }

    QStringDecoder utf8(QStringDecoder::Utf8);
    bool marca = false;
    bool noAscii = false;
    int lineaNoUtf8 = 0;
    int numero = 0;
    int vacia = 0;
    int sinLeer = 0;
    while (!archivo.atEnd()) {
        const QByteArray linea = archivo.readLine();
        if (linea.isEmpty() && archivo.error() != QFileDevice::NoError) {
            r.problema = QStringLiteral("no se puede leer (%1)").arg(archivo.errorString());
            return r;
        }
        ++numero;
        if (numero == 1)
            marca = linea.startsWith(kMarcaUtf8);
        if (linea.contains('\0')) {
            r.problema =
                QStringLiteral("contiene un carácter nulo (byte 0) en la línea %1").arg(numero);
            return r;
        }
        if (!noAscii)
            for (char c : linea)
                if (static_cast<unsigned char>(c) >= 0x80) {
                    noAscii = true;
                    break;
                }
        if (lineaNoUtf8 == 0) {
            const QString texto = utf8.decode(linea);
            if (utf8.hasError())
                lineaNoUtf8 = numero;
        }
        if (vacia == 0 && EsLineaVacia(linea))
            vacia = numero;
        else if (vacia > 0 && !EsEnBlanco(linea))
            ++sinLeer;
    }

    if (marca && lineaNoUtf8 > 0) {
        r.problema = QStringLiteral("empieza con la marca de UTF-8, pero la línea %1 no es "
                                    "texto UTF-8 válido")
                         .arg(lineaNoUtf8);
        return r;
    }
    r.codificacion =
        marca || (noAscii && lineaNoUtf8 == 0) ? Codificacion::Utf8 : Codificacion::Ansi;
    if (sinLeer > 0) {
        r.lineaVacia = vacia;
        r.sinLeer = sinLeer;
    }
    return r;
}

QString NotaSinLeer(const QString& ruta, const Revision& revision) {
    return QStringLiteral("Nota: la lectura de %1 terminó en la línea vacía %2; %3 líneas no "
                          "vacías que la siguen no se cargaron.")
        .arg(ruta)
        .arg(revision.lineaVacia)
        .arg(revision.sinLeer);
}

} // namespace ArchivoEntrada
