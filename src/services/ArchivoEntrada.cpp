#include "services/ArchivoEntrada.h"

#include "services/ClassFile.h"
#include "services/Texto.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <algorithm>

namespace ArchivoEntrada {

namespace {

const QByteArray kMarcaUtf8("\xEF\xBB\xBF");

QByteArrayView SinMarca(QByteArrayView linea) {
    return linea.startsWith(kMarcaUtf8) ? linea.sliced(kMarcaUtf8.size()) : linea;
}

bool EsEnBlanco(QByteArrayView linea) {
    return SinMarca(linea).trimmed().isEmpty();
}

// The line as ClassFile gives it: without its LF, and without the CR before
// it or before the end of the file.
QByteArrayView SinFinDeLinea(QByteArrayView linea) {
    if (linea.endsWith('\n'))
        linea.chop(1);
    if (linea.endsWith('\r'))
        linea.chop(1);
    return linea;
}

} // namespace

QString NoEsArchivo(const QByteArray& ruta) {
#ifdef Q_OS_UNIX
    // Looked at before opening: opening a FIFO would wait for a writer.
    struct stat st {};
    if (::stat(ruta.constData(), &st) != 0 || S_ISREG(st.st_mode))
        return QString();
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("es una carpeta, no un archivo");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("es una tubería con nombre (FIFO), no un archivo");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("es un dispositivo, no un archivo");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("es un socket, no un archivo");
    return QStringLiteral("no es un archivo común");
#else
    const QFileInfo info(QFile::decodeName(ruta));
    if (info.isDir())
        return QStringLiteral("es una carpeta, no un archivo");
    if (info.exists() && !info.isFile())
        return QStringLiteral("no es un archivo común");
    return QString();
#endif
}

namespace {

QString NoEsArchivo(const QString& ruta) {
    return ArchivoEntrada::NoEsArchivo(QFile::encodeName(ruta));
}

// Text files hold no control characters but tab: C0 and DEL. A table, so the
// scan of a line is one look-up per byte.
struct TablaControl {
    bool es[256] = {};
    TablaControl() {
        for (int c = 0; c < 0x20; ++c)
            es[c] = c != '\t';
        es[0x7F] = true;
    }
};

qsizetype PrimerControl(QByteArrayView linea) {
    static const TablaControl tabla;
    bool alguno = false;
    for (const char c : linea)
        alguno |= tabla.es[static_cast<unsigned char>(c)];
    if (!alguno)
        return -1;
    for (qsizetype i = 0; i < linea.size(); ++i)
        if (tabla.es[static_cast<unsigned char>(linea.at(i))])
            return i;
    return -1;
}

QString ProblemaDeControl(int numero, unsigned char c) {
    if (c == 0)
        return QStringLiteral("contiene un carácter nulo (byte 0) en la línea %1").arg(numero);
    if (c == '\r')
        return QStringLiteral("la línea %1 contiene un retorno de carro (CR) que no la termina: "
                              "sus finales de línea no se reconocieron (se esperan CR LF o LF)")
            .arg(numero);
    return QStringLiteral("la línea %1 contiene un carácter de control (byte 0x%2), que no es "
                          "texto")
        .arg(numero)
        .arg(QString::number(c, 16).toUpper().rightJustified(2, QLatin1Char('0')));
}

// Marks of encodings the loads do not read: their text has a NUL in every
// other byte, which would be reported as such.
QString ProblemaDeMarca(QByteArrayView inicio) {
    const char* nombre = nullptr;
    if (inicio.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)) ||
        inicio.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)))
        nombre = "UTF-32";
    else if (inicio.startsWith("\xFF\xFE") || inicio.startsWith("\xFE\xFF"))
        nombre = "UTF-16";
    if (!nombre)
        return QString();
    return QStringLiteral("está codificado en %1 (empieza con su marca); guárdelo como UTF-8 o "
                          "Windows-1252")
        .arg(QLatin1String(nombre));
}

void Anotar(QVector<std::pair<int, qint64>>& maximos, int numero, qint64 largo) {
    if (maximos.isEmpty() || largo > maximos.last().second)
        maximos.append({numero, largo});
}

QString Fecha(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz"));
}

} // namespace

bool EsLineaVacia(QByteArrayView linea) {
    linea = SinMarca(linea);
    return linea.isEmpty() || linea.at(0) == '\r' || linea.at(0) == '\n';
}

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

Huella HuellaDe(const QString& ruta) {
    const QFileInfo info(ruta);
    if (!info.exists())
        return Huella();
    return Huella{info.size(), info.lastModified().toMSecsSinceEpoch()};
}

Revision Revisar(const QString& ruta, bool soloWindows1252) {
    Revision r;
    r.problema = NoEsArchivo(ruta);
    if (!r.problema.isEmpty())
        return r;
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly)) {
        r.problema = QStringLiteral("no se puede leer (%1)").arg(archivo.errorString());
        return r;
    }
    // Taken before the first byte is read: a change from here on is seen.
    r.huella = HuellaDe(ruta);
    if (archivo.size() == 0) {
        r.problema = QStringLiteral("está vacío");
        r.sinRegistros = true;
        return r;
    }
    r.problema = ProblemaDeMarca(archivo.peek(4));
    if (!r.problema.isEmpty())
        return r;

    // Stateless: a sequence cut short by the end of its line is an error. A
    // mark after the first line is a character, as the reading takes it.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QByteArray buffer;
    QString decodificada; // room for the UTF-8 check of a line, kept
    bool marca = false;
    bool noAscii = false;
    int lineaNoUtf8 = 0; // the first line that is not UTF-8
    int lineaUtf8 = 0;   // the first that is, with non-ASCII text
    int lineaNoAnsi = 0;
    QString caracterNoAnsi;
    QVector<std::pair<int, qint64>> maximosAnsi;
    QVector<std::pair<int, qint64>> maximosUtf8;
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
        // Past the end of the reading only the lines left unread count.
        if (vacia > 0) {
            if (!EsEnBlanco(linea))
                ++sinLeer;
            continue;
        }
        if (EsLineaVacia(linea)) {
            vacia = numero;
            continue;
        }
        QByteArrayView texto = SinFinDeLinea(linea);
        if (numero == 1 && texto.startsWith(kMarcaUtf8)) {
            marca = true;
            texto = texto.sliced(kMarcaUtf8.size());
        }
        const qsizetype control = PrimerControl(texto);
        if (control >= 0) {
            r.problema = ProblemaDeControl(numero, static_cast<unsigned char>(texto.at(control)));
            return r;
        }
        // An ASCII line is UTF-8 and Windows-1252 alike: only the others are
        // decoded. No sequence continues past a line end.
        qint64 caracteresUtf8 = texto.size();
        if (!Texto::EsAscii(texto)) {
            noAscii = true;
            utf8.resetState(); // clears the error of the line before
            if (decodificada.size() < utf8.requiredSpace(texto.size()))
                decodificada.resize(utf8.requiredSpace(texto.size()));
            const QChar* fin = utf8.appendToBuffer(decodificada.data(), texto);
            caracteresUtf8 = fin - decodificada.constData();
            if (utf8.hasError()) {
                if (lineaNoUtf8 == 0)
                    lineaNoUtf8 = numero;
            } else {
                if (lineaUtf8 == 0)
                    lineaUtf8 = numero;
                if (soloWindows1252 && lineaNoAnsi == 0) {
                    const QStringView vista(decodificada.constData(), caracteresUtf8);
                    const qsizetype i = Texto::PrimerNoAnsi(vista);
                    if (i >= 0) {
                        lineaNoAnsi = numero;
                        const bool par = vista.at(i).isHighSurrogate() && i + 1 < vista.size();
                        caracterNoAnsi = vista.mid(i, par ? 2 : 1).toString();
                    }
                }
            }
        }
        Anotar(maximosAnsi, numero, texto.size());
        Anotar(maximosUtf8, numero, caracteresUtf8);
    }

    if (vacia == 1) {
        r.problema = QStringLiteral("no tiene registros: la lectura termina en la línea 1, que "
                                    "está vacía");
        if (sinLeer > 0)
            r.problema += QStringLiteral(", y %1 líneas no vacías la siguen").arg(sinLeer);
        r.sinRegistros = true;
        return r;
    }
    if (marca && lineaNoUtf8 > 0) {
        r.problema = QStringLiteral("empieza con la marca de UTF-8, pero la línea %1 no es "
                                    "texto UTF-8 válido")
                         .arg(lineaNoUtf8);
        return r;
    }
    // Read as Windows-1252 the UTF-8 lines would be cut at the wrong places;
    // read as UTF-8 the others cannot be.
    if (lineaUtf8 > 0 && lineaNoUtf8 > 0) {
        r.problema = QStringLiteral("mezcla codificaciones: la línea %1 es texto UTF-8 con "
                                    "caracteres no ASCII, pero la línea %2 no es texto UTF-8 "
                                    "válido")
                         .arg(lineaUtf8)
                         .arg(lineaNoUtf8);
        return r;
    }
    r.codificacion =
        marca || (noAscii && lineaNoUtf8 == 0) ? Codificacion::Utf8 : Codificacion::Ansi;
    const bool enUtf8 = r.codificacion == Codificacion::Utf8;
    if (enUtf8 && lineaNoAnsi > 0) {
        const char32_t codigo = QStringView(caracterNoAnsi).toUcs4().value(0);
        r.problema = QStringLiteral("la línea %1 tiene el carácter «%2» (U+%3), que Windows-1252 "
                                    "no representa: SQL Server lo guardaría como «?»")
                         .arg(lineaNoAnsi)
                         .arg(caracterNoAnsi)
                         .arg(QString::number(codigo, 16).toUpper().rightJustified(4, '0'));
        return r;
    }
    r.maximos = enUtf8 ? maximosUtf8 : maximosAnsi;
    if (sinLeer > 0) {
        r.lineaVacia = vacia;
        r.sinLeer = sinLeer;
    }
    return r;
}

QString LineaDemasiadoLarga(const Revision& revision, qint64 anchoRegistro) {
    if (anchoRegistro <= 0)
        return QString();
    for (const auto& [numero, largo] : revision.maximos)
        if (largo > 10 * anchoRegistro)
            return QStringLiteral("la línea %1 tiene %2 caracteres, más de diez veces los %3 de "
                                  "su registro: sus finales de línea no se reconocieron (se "
                                  "esperan CR LF o LF)")
                .arg(numero)
                .arg(largo)
                .arg(anchoRegistro);
    return QString();
}

QString Cambiado(const QString& ruta, const Revision& revision) {
    const Huella ahora = HuellaDe(ruta);
    if (ahora == revision.huella)
        return QString();
    const auto estado = [](const Huella& h) {
        if (h.tamano < 0)
            return QStringLiteral("no existía");
        return QStringLiteral("tenía %1 bytes y fecha %2").arg(h.tamano).arg(Fecha(h.modificado));
    };
    return QStringLiteral("cambió mientras se leía: al empezar %1, al terminar la lectura %2")
        .arg(estado(revision.huella), estado(ahora));
}

void Abrir(ClassFile& archivo, const QString& ruta, const Revision& revision) {
    archivo.LeerComoUtf8(revision.codificacion == Codificacion::Utf8);
    archivo.Ubicacion_Archivo(ruta);
    archivo.Abrir_Archivo(1);
}

QString NotaSinLeer(const QString& ruta, const Revision& revision) {
    return QStringLiteral("Nota: la lectura de %1 terminó en la línea vacía %2; %3 líneas no "
                          "vacías que la siguen no se cargaron.")
        .arg(ruta)
        .arg(revision.lineaVacia)
        .arg(revision.sinLeer);
}

} // namespace ArchivoEntrada
