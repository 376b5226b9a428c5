#include "services/Texto.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <bitset>
#include <cstring>
#include <vector>

namespace {

QString Decodificar(const char* nombre, const QByteArray& bytes) {
    QStringDecoder decodificador(nombre);
    if (!decodificador.isValid())
        return QString::fromLatin1(bytes);
    return decodificador.decode(bytes);
}

QByteArray Codificar(const char* nombre, const QString& texto) {
    QStringEncoder codificador(nombre);
    if (!codificador.isValid())
        return texto.toLatin1();
    return codificador.encode(texto);
}

} // namespace

namespace Texto {

namespace {
// Windows-1252 gives one UTF-16 unit per byte: its 256 units, read once off the
// converter itself, decode a line without a call into it. When the converter
// is missing the bytes are Latin-1; when it maps a byte to anything but one
// unit the table is not used.
struct TablaAnsi {
    char16_t unidades[256] = {};
    bool valida = false;
    std::bitset<0x10000> representables; // the units that have a byte
    std::vector<unsigned char> bytes;    // the byte of each unit that has one
    TablaAnsi() {
        QStringDecoder ansi("windows-1252", QStringDecoder::Flag::Stateless);
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            if (!ansi.isValid()) {
                unidades[b] = char16_t(b);
                continue;
            }
            const QString unidad = ansi.decode(QByteArrayView(&c, 1));
            if (unidad.size() != 1)
                return;
            unidades[b] = unidad.at(0).unicode();
        }
        bytes.assign(0x10000, 0);
        for (int b = 0; b < 256; ++b) {
            representables.set(unidades[b]);
            bytes[unidades[b]] = static_cast<unsigned char>(b);
        }
        valida = true;
    }
};

const TablaAnsi& Tabla() {
    static const TablaAnsi tabla;
    return tabla;
}
} // namespace

const Utf8DeAnsi& TablaUtf8DeAnsi() {
    static const Utf8DeAnsi tabla = [] {
        Utf8DeAnsi t{};
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            char* fin = EscribirUtf8(t.bytes[b], DesdeAnsi(QByteArrayView(&c, 1)));
            t.largo[b] = static_cast<unsigned char>(fin - t.bytes[b]);
        }
        return t;
    }();
    return tabla;
}

QString DesdeAnsi(QByteArrayView bytes) {
    const TablaAnsi& tabla = Tabla();
    if (!tabla.valida) {
        thread_local QStringDecoder ansi("windows-1252", QStringDecoder::Flag::Stateless);
        return ansi.decode(bytes);
    }
    QString texto(bytes.size(), Qt::Uninitialized);
    char16_t* escrito = reinterpret_cast<char16_t*>(texto.data());
    for (const char c : bytes)
        *escrito++ = tabla.unidades[static_cast<unsigned char>(c)];
    return texto;
}
QByteArray HaciaAnsi(const QString& texto) {
    // A text every unit of which has its byte is written by the table, without
    // a converter made for it.
    const TablaAnsi& tabla = Tabla();
    if (!tabla.valida || PrimerNoAnsi(texto) >= 0)
        return Codificar("windows-1252", texto);
    QByteArray bytes(texto.size(), Qt::Uninitialized);
    char* escrito = bytes.data();
    for (const QChar c : texto)
        *escrito++ = char(tabla.bytes[c.unicode()]);
    return bytes;
}
qsizetype PrimerNoAnsi(QStringView texto) {
    const TablaAnsi& tabla = Tabla();
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t u = texto.at(i).unicode();
        // Without the table the bytes are Latin-1.
        if (u >= 0x80 && !(tabla.valida ? tabla.representables.test(u) : u < 0x100))
            return i;
    }
    return -1;
}
bool EsUtf8(QByteArrayView bytes, qsizetype* unidades) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const fin = p + bytes.size();
    const auto continua = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    qsizetype n = 0;
    while (p < fin) {
        // Runs of ASCII eight bytes at a time.
        quint64 ocho;
        while (fin - p >= 8 && (std::memcpy(&ocho, p, 8), (ocho & 0x8080808080808080ULL) == 0)) {
            p += 8;
            n += 8;
        }
        if (p == fin)
            break;
        const unsigned char c = *p;
        ++n;
        if (c < 0x80) {
            ++p;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (fin - p < 2 || !continua(p[1]))
                return false;
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            // E0 followed by less than A0 is overlong; ED by more than 9F a surrogate.
            if (fin - p < 3 || !continua(p[1]) || !continua(p[2]) || (c == 0xE0 && p[1] < 0xA0) ||
                (c == 0xED && p[1] > 0x9F))
                return false;
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            // F0 followed by less than 90 is overlong; F4 by more than 8F past U+10FFFF.
            if (fin - p < 4 || !continua(p[1]) || !continua(p[2]) || !continua(p[3]) ||
                (c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F))
                return false;
            p += 4;
            ++n; // a surrogate pair
        } else {
            return false;
        }
    }
    if (unidades)
        *unidades = n;
    return true;
}

QString DesdeOem(const QByteArray& bytes) {
    return Decodificar("IBM850", bytes);
}
QByteArray HaciaOem(const QString& texto) {
    return Codificar("IBM850", texto);
}

QString DesdeArchivo(const QByteArray& bytes, bool* noDecodificable) {
    if (noDecodificable)
        *noDecodificable = false;
    const auto conMarca = [&](QStringDecoder::Encoding codificacion, qsizetype marca) {
        // After the UTF-8 mark the rest is read as it is, a second mark too.
        QStringDecoder decodificador(codificacion, codificacion == QStringDecoder::Utf8
                                                       ? QStringDecoder::Flag::Stateless |
                                                             QStringDecoder::Flag::ConvertInitialBom
                                                       : QStringDecoder::Flag::Stateless);
        QByteArrayView resto = QByteArrayView(bytes).sliced(marca);
        // Half a UTF-16 unit at the end is dropped by the decoder: it counts as
        // a bad sequence too.
        const bool mitad = codificacion != QStringDecoder::Utf8 && resto.size() % 2 != 0;
        if (mitad)
            resto.chop(1);
        QString texto = decodificador.decode(resto);
        if (mitad)
            texto += QChar::ReplacementCharacter;
        if (noDecodificable)
            *noDecodificable = mitad || decodificador.hasError() || !texto.isValidUtf16();
        return texto;
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return conMarca(QStringDecoder::Utf8, 3);
    if (bytes.startsWith("\xFF\xFE"))
        return conMarca(QStringDecoder::Utf16LE, 2);
    if (bytes.startsWith("\xFE\xFF"))
        return conMarca(QStringDecoder::Utf16BE, 2);
    // Windows-1252 text with accents is almost never valid UTF-8; plain ASCII
    // reads the same either way.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8.decode(bytes);
    return utf8.hasError() ? DesdeAnsi(bytes) : texto;
}

bool HayConversor(const char* nombre) {
    return QStringDecoder(nombre).isValid() && QStringEncoder(nombre).isValid();
}

// The UTF-8 form of a UTF-16 text at destino (room for 3 bytes per
// unit) and returns the end; a lone surrogate becomes "?", as in
// QString::toUtf8, by which a statement run as written reaches the engine.
// nulo, when given, is set when the text holds a NUL.
char* EscribirUtf8(char* destino, QStringView texto, bool* nulo) {
    const char16_t* p = texto.utf16();
    const char16_t* fin = p + texto.size();
    while (p < fin) {
        char32_t c = *p++;
        if (c - 1 < 0x7F) { // 1 to 0x7F
            *destino++ = char(c);
            continue;
        }
        if (c == 0) {
            if (nulo)
                *nulo = true;
            *destino++ = 0;
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && p < fin && *p >= 0xDC00 && *p <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = '?';
        if (c < 0x80) {
            *destino++ = char(c);
        } else if (c < 0x800) {
            *destino++ = char(0xC0 | (c >> 6));
            *destino++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *destino++ = char(0xE0 | (c >> 12));
            *destino++ = char(0x80 | ((c >> 6) & 0x3F));
            *destino++ = char(0x80 | (c & 0x3F));
        } else {
            *destino++ = char(0xF0 | (c >> 18));
            *destino++ = char(0x80 | ((c >> 12) & 0x3F));
            *destino++ = char(0x80 | ((c >> 6) & 0x3F));
            *destino++ = char(0x80 | (c & 0x3F));
        }
    }
    return destino;
}

QStringView RecortarVista(QStringView texto) {
    int inicio = 0;
    int fin = int(texto.size());
    while (inicio < fin && texto.at(inicio) == QLatin1Char(' '))
        ++inicio;
    while (fin > inicio && texto.at(fin - 1) == QLatin1Char(' '))
        --fin;
    return texto.mid(inicio, fin - inicio);
}

QString Recortar(const QString& texto) {
    const QStringView recortado = RecortarVista(texto);
    return recortado.size() == texto.size() ? texto : recortado.toString();
}

} // namespace Texto

namespace Rutas {

QChar Separador() {
    return QDir::separator();
}

QString ConSeparador(const QString& carpeta) {
    if (carpeta.endsWith(Separador()))
        return carpeta;
    return carpeta + Separador();
}

QString Unir(const QString& carpeta, const QString& relativa) {
    return ConSeparador(carpeta) + QDir::toNativeSeparators(relativa);
}

QString BuscarArchivo(const QString& ruta) {
    if (ruta.isEmpty())
        return QString();
    const QFileInfo exacto(ruta);
    if (exacto.isFile())
        return ruta;
    const QDir carpeta = exacto.absoluteDir();
    if (!carpeta.exists())
        return QString();
    const auto nombres = carpeta.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& nombre : nombres)
        if (nombre.compare(exacto.fileName(), Qt::CaseInsensitive) == 0)
            return QDir::toNativeSeparators(carpeta.filePath(nombre));
    return QString();
}

} // namespace Rutas
