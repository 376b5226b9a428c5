#include "services/ArchivoEntrada.h"

#include "services/Texto.h"

#include <QByteArrayView>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace ArchivoEntrada {

namespace {

const QByteArray kMarcaUtf8("\xEF\xBB\xBF");

// The reading loop stops at a line that starts with its line end.
bool EsLineaVacia(QByteArrayView linea) {
    return linea.isEmpty() || linea.at(0) == '\r' || linea.at(0) == '\n';
}

bool EsEnBlanco(QByteArrayView linea) {
    return linea.trimmed().isEmpty();
}

} // namespace

qint64 LeerLinea(QFileDevice& archivo, QByteArray& buffer) {
    qint64 largo = 0;
    for (;;) {
        if (buffer.size() - largo < 2)
            buffer.resize(std::max<qsizetype>(4096, 2 * buffer.size()));
        const qint64 n = archivo.readLine(buffer.data() + largo, buffer.size() - largo);
        if (n < 0)
            return archivo.error() == QFileDevice::NoError ? largo : -1;
        largo += n;
        if (n == 0 || buffer.at(largo - 1) == '\n' || archivo.atEnd())
            return largo;
    }
}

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
    QByteArray buffer;
    QString decodificada; // room for the UTF-8 check of a line, kept
    bool marca = false;
    bool noAscii = false;
    int lineaNoUtf8 = 0;
    int numero = 0;
    int vacia = 0;
    int sinLeer = 0;
    while (!archivo.atEnd()) {
        const qint64 largo = LeerLinea(archivo, buffer);
        if (largo < 0 || (largo == 0 && archivo.error() != QFileDevice::NoError)) {
            r.problema = QStringLiteral("no se puede leer (%1)").arg(archivo.errorString());
            return r;
        }
        if (largo == 0)
            break;
        const QByteArrayView linea(buffer.constData(), largo);
        ++numero;
        if (numero == 1)
            marca = linea.startsWith(kMarcaUtf8);
        if (linea.contains('\0')) {
            r.problema =
                QStringLiteral("contiene un carácter nulo (byte 0) en la línea %1").arg(numero);
            return r;
        }
        // An ASCII line is UTF-8 and Windows-1252 alike: only the others are
        // decoded. No sequence continues past a line end.
        if (!Texto::EsAscii(linea)) {
            noAscii = true;
            if (lineaNoUtf8 == 0) {
                if (decodificada.size() < utf8.requiredSpace(largo))
                    decodificada.resize(utf8.requiredSpace(largo));
                utf8.appendToBuffer(decodificada.data(), linea);
                if (utf8.hasError())
                    lineaNoUtf8 = numero;
            }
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
