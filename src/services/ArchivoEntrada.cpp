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
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// The first control character of a line, -1 when it has none; then noAscii
// tells whether a byte is 0x80 or above. One pass, eight bytes at a time. A
// word of printable ASCII costs a few operations; only a word that may hold a
// control character (a byte below 0x20, or DEL) is looked at byte by byte,
// since tab is text.
qsizetype PrimerControl(QByteArrayView linea, bool& noAscii) {
    static const TablaControl tabla;
    constexpr quint64 kUnos = 0x0101010101010101ULL;
    constexpr quint64 kAltos = 0x8080808080808080ULL;
    constexpr quint64 kDel = 0x7F7F7F7F7F7F7F7FULL;
    const auto* p = reinterpret_cast<const unsigned char*>(linea.data());
    const qsizetype n = linea.size();
    quint64 todos = 0;
    qsizetype i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time where the processor has the instructions.
    const __m128i espacio = _mm_set1_epi8(0x20);
    const __m128i borrar = _mm_set1_epi8(0x7F);
    int altos = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // A signed comparison: the bytes from 0x80 up count as below 0x20 too,
        // and their own mask takes them out again.
        const int alto = _mm_movemask_epi8(b);
        const int sospechosos =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(b, espacio), _mm_cmpeq_epi8(b, borrar))) &
            ~alto;
        altos |= alto;
        if (sospechosos) {
            for (qsizetype j = i; j < i + 16; ++j)
                if (tabla.es[p[j]])
                    return j;
        }
    }
    if (altos)
        todos = kAltos;
#endif
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        todos |= w;
        // Nonzero when a byte is below 0x20, or is DEL (zero once XORed).
        const quint64 del = w ^ kDel;
        if ((((w - 0x20 * kUnos) & ~w) | ((del - kUnos) & ~del)) & kAltos) {
            for (qsizetype j = i; j < i + 8; ++j)
                if (tabla.es[p[j]])
                    return j;
        }
    }
    for (; i < n; ++i) {
        todos |= p[i];
        if (tabla.es[p[i]])
            return i;
    }
    noAscii = (todos & kAltos) != 0;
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

namespace {
// A block holds some hundreds of lines; a longer line grows it.
constexpr qsizetype kBloque = 256 * 1024;
} // namespace

LectorLineas::LectorLineas(QFileDevice& archivo) : m_archivo(archivo) {}

bool LectorLineas::Llenar(qsizetype n) {
    while (m_fin - m_inicio < n && !m_agotado) {
        // What was not handed over moves to the start; the block grows only
        // for a line longer than itself.
        if (m_inicio > 0) {
            std::memmove(m_bloque.data(), m_bloque.constData() + m_inicio, m_fin - m_inicio);
            m_fin -= m_inicio;
            m_inicio = 0;
        }
        if (m_bloque.size() - m_fin < kBloque / 2)
            m_bloque.resize(std::max(kBloque, 2 * m_bloque.size()));
        const qint64 leidos = m_archivo.read(m_bloque.data() + m_fin, m_bloque.size() - m_fin);
        if (leidos < 0)
            return false;
        if (leidos == 0)
            m_agotado = true;
        m_fin += leidos;
    }
    return true;
}

bool LectorLineas::Siguiente(QByteArrayView& linea) {
    qsizetype buscado = m_inicio; // the bytes before it hold no LF
    for (;;) {
        const char* datos = m_bloque.constData();
        if (const void* lf = std::memchr(datos + buscado, '\n', size_t(m_fin - buscado))) {
            const qsizetype fin = static_cast<const char*>(lf) - datos + 1;
            linea = QByteArrayView(datos + m_inicio, fin - m_inicio);
            m_leidos += linea.size();
            m_inicio = fin;
            return true;
        }
        if (m_agotado) {
            // The last line, without a line end (empty at the end of the file).
            linea = QByteArrayView(datos + m_inicio, m_fin - m_inicio);
            m_leidos += linea.size();
            m_inicio = m_fin;
            return true;
        }
        const qsizetype tenidos = m_fin - m_inicio;
        if (!Llenar(tenidos + 1))
            return false;
        buscado = m_inicio + tenidos;
    }
}

bool LectorLineas::Asomar(qsizetype n, QByteArrayView& inicio) {
    if (!Llenar(n))
        return false;
    inicio = QByteArrayView(m_bloque.constData() + m_inicio, std::min(n, m_fin - m_inicio));
    return true;
}

bool LectorLineas::Resto(QByteArray& resto) {
    resto = QByteArray(m_bloque.constData() + m_inicio, m_fin - m_inicio);
    m_leidos += m_fin - m_inicio;
    m_inicio = m_fin;
    if (m_agotado)
        return true;
    const QByteArray despues = m_archivo.readAll();
    if (m_archivo.error() != QFileDevice::NoError)
        return false;
    resto += despues;
    m_leidos += despues.size();
    m_agotado = true;
    return true;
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
    if (!archivo.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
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
    const auto ilegible = [&archivo] {
        return QStringLiteral("no se puede leer (%1)").arg(archivo.errorString());
    };
    LectorLineas lector(archivo);
    QByteArrayView inicio;
    if (!lector.Asomar(4, inicio)) {
        r.problema = ilegible();
        return r;
    }
    r.problema = ProblemaDeMarca(inicio);
    if (!r.problema.isEmpty())
        return r;

    // No sequence continues past a line end: one cut short by it is an error.
    // A mark after the first line is a character, as the reading takes it.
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
    bool conTexto = false; // a line before the end of the reading holds more than blanks
    for (;;) {
        QByteArrayView linea;
        if (!lector.Siguiente(linea)) {
            r.problema = ilegible();
            return r;
        }
        if (linea.isEmpty())
            break;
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
        conTexto = conTexto || !EsEnBlanco(linea);
        QByteArrayView texto = SinFinDeLinea(linea);
        if (numero == 1 && texto.startsWith(kMarcaUtf8)) {
            marca = true;
            texto = texto.sliced(kMarcaUtf8.size());
        }
        bool lineaNoAscii = false;
        const qsizetype control = PrimerControl(texto, lineaNoAscii);
        if (control >= 0) {
            r.problema = ProblemaDeControl(numero, static_cast<unsigned char>(texto.at(control)));
            return r;
        }
        // An ASCII line is UTF-8 and Windows-1252 alike: only the others are
        // looked at as UTF-8.
        qsizetype caracteresUtf8 = texto.size();
        if (lineaNoAscii) {
            noAscii = true;
            if (!Texto::EsUtf8(texto, &caracteresUtf8)) {
                if (lineaNoUtf8 == 0)
                    lineaNoUtf8 = numero;
            } else {
                if (lineaUtf8 == 0)
                    lineaUtf8 = numero;
                if (soloWindows1252 && lineaNoAnsi == 0) {
                    // A mark that starts a later line is a character here too.
                    QStringDecoder utf8(QStringDecoder::Utf8,
                                        QStringDecoder::Flag::Stateless |
                                            QStringDecoder::Flag::ConvertInitialBom);
                    const QString decodificada = utf8.decode(texto);
                    const qsizetype i = Texto::PrimerNoAnsi(decodificada);
                    if (i >= 0) {
                        lineaNoAnsi = numero;
                        const bool par =
                            decodificada.at(i).isHighSurrogate() && i + 1 < decodificada.size();
                        caracterNoAnsi = decodificada.mid(i, par ? 2 : 1);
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
    // Each would be a row of empty fields: nothing of what the file was meant
    // to hold.
    if (!conTexto) {
        const int leidas = vacia > 0 ? vacia - 1 : numero;
        if (sinLeer > 0)
            r.problema = QStringLiteral("no tiene registros: las %1 líneas antes de la línea "
                                        "vacía %2, que termina la lectura, están en blanco, y %3 "
                                        "líneas no vacías la siguen")
                             .arg(leidas)
                             .arg(vacia)
                             .arg(sinLeer);
        else if (leidas == 1)
            r.problema = QStringLiteral("no tiene registros: su única línea está en blanco");
        else
            r.problema =
                QStringLiteral("no tiene registros: sus %1 líneas están en blanco").arg(leidas);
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

QString LargoDeLineas(const Revision& revision, qint64 anchoRegistro, qint64 anchoPrimerCampo) {
    const QString largo = LineaDemasiadoLarga(revision, anchoRegistro);
    if (!largo.isEmpty() || anchoPrimerCampo <= 0 || revision.maximos.isEmpty())
        return largo;
    const auto [numero, mayor] = revision.maximos.constLast();
    if (mayor > anchoPrimerCampo)
        return QString();
    return QStringLiteral("no tiene registros: ninguna línea pasa del primer campo de su registro "
                          "(%1 caracteres); la más larga, la línea %2, tiene %3")
        .arg(anchoPrimerCampo)
        .arg(numero)
        .arg(mayor);
}

QString Cambiado(const QString& ruta, const Revision& revision) {
    const Huella ahora = HuellaDe(ruta);
    if (ahora == revision.huella)
        return QString();
    return QStringLiteral("cambió mientras se leía: al empezar %1, al terminar la lectura %2")
        .arg(ComoEra(revision.huella), ComoEra(ahora));
}

QString ComoEra(const Huella& huella) {
    if (huella.tamano < 0)
        return QStringLiteral("no existía");
    return QStringLiteral("tenía %1 bytes y fecha %2")
        .arg(huella.tamano)
        .arg(Fecha(huella.modificado));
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
