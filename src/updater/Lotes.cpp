#include "Lotes.h"

#include "services/Texto.h"
#include "services/TextoSql.h"

#include <QStringDecoder>

#include <tuple>
#include <utility>

namespace {
const QString kFinDeLinea = QStringLiteral("\r\n");
const QString kSeparador = QStringLiteral("\r\nGO");
} // namespace

namespace Lotes {

namespace {

// The lines of a decoded text, each followed by CR LF.
QString ConFinesDeLinea(const QString& contenido) {
    QString texto;
    texto.reserve(contenido.size() + contenido.size() / 16 + 2);
    qsizetype inicio = 0;
    const qsizetype largo = contenido.size();
    const QChar* c = contenido.constData();
    for (qsizetype i = 0; i < largo; ++i) {
        if (c[i] != QLatin1Char('\r') && c[i] != QLatin1Char('\n'))
            continue;
        texto += QStringView(contenido).mid(inicio, i - inicio);
        texto += kFinDeLinea;
        if (c[i] == QLatin1Char('\r') && i + 1 < largo && c[i + 1] == QLatin1Char('\n'))
            ++i;
        inicio = i + 1;
    }
    if (inicio < largo) {
        texto += QStringView(contenido).mid(inicio);
        texto += kFinDeLinea;
    }
    return texto;
}

// The line (from 1) of a position of a text whose lines all end with LF: the
// normalisation keeps every LF, so this holds for the normalised text too.
int LineaDe(QStringView texto, qsizetype posicion) {
    return int(texto.left(posicion).count(QLatin1Char('\n'))) + 1;
}

// Line n (from 1) of a text whose lines end with CR LF, without its blanks
// around.
QString LineaNumero(QStringView texto, int n) {
    qsizetype inicio = 0;
    for (int i = 1; i < n && inicio >= 0; ++i) {
        inicio = texto.indexOf(QLatin1Char('\n'), inicio);
        if (inicio >= 0)
            ++inicio;
    }
    if (inicio < 0)
        return QString();
    const qsizetype fin = texto.indexOf(kFinDeLinea, inicio);
    return texto.mid(inicio, fin < 0 ? -1 : fin - inicio).trimmed().toString();
}

// Where the decoder left its mark: a replacement character, or half a surrogate
// pair.
qsizetype PrimeroNoValido(QStringView texto) {
    const qsizetype largo = texto.size();
    for (qsizetype i = 0; i < largo; ++i) {
        const QChar c = texto.at(i);
        if (c == QChar::ReplacementCharacter || c.isLowSurrogate())
            return i;
        if (c.isHighSurrogate()) {
            if (i + 1 == largo || !texto.at(i + 1).isLowSurrogate())
                return i;
            ++i;
        }
    }
    return 0;
}

// The first line of the bytes that is UTF-8 with non-ASCII text and the first
// that is not UTF-8, when the bytes hold both; {0, 0} otherwise. Lines end at
// CR or LF, as the script's lines do.
std::pair<int, int> LineasMezcladas(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
        bytes.startsWith("\xFE\xFF") || Texto::EsAscii(bytes))
        return {0, 0};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString todo = utf8.decode(bytes);
    if (!utf8.hasError())
        return {0, 0};
    int lineaUtf8 = 0;
    int lineaNoUtf8 = 0;
    int numero = 1;
    qsizetype inicio = 0;
    const qsizetype largo = bytes.size();
    for (qsizetype i = 0; i <= largo && (lineaUtf8 == 0 || lineaNoUtf8 == 0); ++i) {
        if (i < largo && bytes.at(i) != '\r' && bytes.at(i) != '\n')
            continue;
        const QByteArrayView linea = QByteArrayView(bytes).sliced(inicio, i - inicio);
        if (!Texto::EsAscii(linea)) {
            QStringDecoder decodificador(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString texto = decodificador.decode(linea);
            int& primera = decodificador.hasError() ? lineaNoUtf8 : lineaUtf8;
            if (primera == 0)
                primera = numero;
        }
        if (i + 1 < largo && bytes.at(i) == '\r' && bytes.at(i + 1) == '\n')
            ++i;
        inicio = i + 1;
        ++numero;
    }
    if (lineaUtf8 == 0 || lineaNoUtf8 == 0)
        return {0, 0};
    return {lineaUtf8, lineaNoUtf8};
}

} // namespace

QString TextoDelScript(const QByteArray& bytes) {
    return ConFinesDeLinea(Texto::DesdeArchivo(bytes));
}

QString NormalizarSeparadores(QString texto) {
    // The nine replacements one after the other come to this: every CR or LF
    // followed by go, Go or gO becomes CR LF "GO" (with CR LF line ends the LF
    // rules match, leaving the CR of the line before). A match is three
    // characters beginning with CR or LF and what replaces it ends in "GO", so
    // no replacement makes or breaks another's match: one pass does them all.
    const qsizetype largo = texto.size();
    const QChar* c = texto.constData();
    auto separa = [&](qsizetype i) {
        if ((c[i] != QLatin1Char('\r') && c[i] != QLatin1Char('\n')) || i + 2 >= largo)
            return false;
        const QChar g = c[i + 1], o = c[i + 2];
        return (g == QLatin1Char('g') && (o == QLatin1Char('o') || o == QLatin1Char('O'))) ||
               (g == QLatin1Char('G') && o == QLatin1Char('o'));
    };
    qsizetype i = 0;
    while (i < largo && !separa(i))
        ++i;
    if (i == largo)
        return texto;
    QString r;
    r.reserve(largo + largo / 16);
    qsizetype copiado = 0;
    for (; i < largo; ++i) {
        if (!separa(i))
            continue;
        r += QStringView(texto).mid(copiado, i - copiado);
        r += kSeparador;
        copiado = i + 3;
        i += 2;
    }
    r += QStringView(texto).mid(copiado);
    return r;
}

QStringList Piezas(const QString& texto) {
    if (texto.isEmpty())
        return {};
    return texto.split(kSeparador, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

qsizetype PrimeroSinEjecutar(QStringView pieza, bool inicioDelScript) {
    qsizetype desde = 0;
    if (inicioDelScript && pieza.size() >= 2 && pieza.at(0).toLower() == QLatin1Char('g') &&
        pieza.at(1).toLower() == QLatin1Char('o'))
        desde = 2;
    qsizetype primero = -1;
    TextoSql::RecorrerCon(pieza.mid(desde), [&](TextoSql::Clase clase, int inicio, int fin) {
        if (primero >= 0 || clase == TextoSql::Clase::Comentario)
            return;
        if (clase != TextoSql::Clase::Codigo) {
            primero = desde + inicio;
            return;
        }
        for (int i = inicio; i < fin; ++i)
            if (!pieza.at(desde + i).isSpace()) {
                primero = desde + i;
                return;
            }
    });
    return primero;
}

QString PrimeraLinea(const QString& lote) {
    for (const QStringView linea : QStringView(lote).split(kFinDeLinea)) {
        const QStringView recortada = linea.trimmed();
        if (!recortada.isEmpty())
            return recortada.toString();
    }
    return QString();
}

Script CortarScript(const QByteArray& bytes) {
    Script script;
    bool noDecodificable = false;
    const QString texto = ConFinesDeLinea(Texto::DesdeArchivo(bytes, &noDecodificable));
    if (noDecodificable)
        script.lineaNoDecodificable = LineaDe(texto, PrimeroNoValido(texto));
    std::tie(script.lineaUtf8, script.lineaNoUtf8) = LineasMezcladas(bytes);
    const QString normalizado = NormalizarSeparadores(texto);
    script.lotes = Piezas(normalizado);
    if (!script.lotes.isEmpty()) {
        // Whatever follows the last separator is never run.
        const QString ultima = script.lotes.takeLast();
        const qsizetype inicio = normalizado.size() - ultima.size();
        const qsizetype primero = PrimeroSinEjecutar(ultima, inicio == 0);
        if (primero >= 0) {
            script.lineaSinEjecutar = LineaDe(normalizado, inicio + primero);
            script.textoSinEjecutar = LineaNumero(texto, script.lineaSinEjecutar);
        }
    }
    script.primeraLineaGo =
        !script.lotes.isEmpty() && QStringView(texto)
                                           .left(texto.indexOf(kFinDeLinea))
                                           .trimmed()
                                           .compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0;
    for (QString& pieza : script.lotes)
        pieza += kFinDeLinea;
    return script;
}

QStringList Cortar(const QByteArray& bytes) {
    return CortarScript(bytes).lotes;
}

} // namespace Lotes
