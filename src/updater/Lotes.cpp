#include "Lotes.h"

#include "services/Texto.h"

namespace {
const QString kFinDeLinea = QStringLiteral("\r\n");
const QString kSeparador = QStringLiteral("\r\nGO");
} // namespace

namespace Lotes {

QString TextoDelScript(const QByteArray& bytes) {
    const QString contenido = Texto::DesdeArchivo(bytes);
    QString texto;
    texto.reserve(contenido.size() + contenido.size() / 16 + 2);
    qsizetype inicio = 0;
    const qsizetype largo = contenido.size();
    for (qsizetype i = 0; i < largo; ++i) {
        if (contenido.at(i) != QLatin1Char('\r'))
            continue;
        texto += QStringView(contenido).mid(inicio, i - inicio);
        texto += kFinDeLinea;
        if (i + 1 < largo && contenido.at(i + 1) == QLatin1Char('\n'))
            ++i;
        inicio = i + 1;
    }
    if (inicio < largo) {
        texto += QStringView(contenido).mid(inicio);
        texto += kFinDeLinea;
    }
    return texto;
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

Script CortarScript(const QByteArray& bytes) {
    Script script;
    script.lotes = Piezas(NormalizarSeparadores(TextoDelScript(bytes)));
    if (!script.lotes.isEmpty()) {
        // Whatever follows the last separator is never run.
        script.sinSeparador = script.lotes.size() == 1;
        const QString ultima = script.lotes.takeLast();
        for (const QStringView linea : QStringView(ultima).split(QLatin1Char('\n')))
            for (const QStringView parte : linea.split(QLatin1Char('\r')))
                if (!parte.trimmed().isEmpty())
                    ++script.lineasSinEjecutar;
    }
    for (QString& pieza : script.lotes)
        pieza += kFinDeLinea;
    return script;
}

QStringList Cortar(const QByteArray& bytes) {
    return CortarScript(bytes).lotes;
}

} // namespace Lotes
