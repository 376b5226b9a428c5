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
    // The order matters: with CR LF line ends the LF rules match first and leave
    // the CR of the line before; the last three rules then find nothing.
    static const char* const kBuscados[] = {"\rgo", "\rGo",   "\rgO",   "\ngo",  "\nGo",
                                            "\ngO", "\r\ngo", "\r\nGo", "\r\ngO"};
    for (const char* buscado : kBuscados)
        texto.replace(QLatin1String(buscado), kSeparador, Qt::CaseSensitive);
    return texto;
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
