// The cutting of dbpatch's scripts: random bytes as a script (UTF-8, UTF-16 or
// Windows-1252). The text keeps every line with CR LF, no separator line escapes the normalisation,
// the batches are the pieces between separators, and what would not run is found.
#include "Comprobar.h"

#include "Lotes.h"

namespace {
const QString kFinDeLinea = QStringLiteral("\r\n");
const QString kSeparador = QStringLiteral("\r\nGO");
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
    const QByteArray bytes = Fuzz::Bytes(datos, largo);

    const QString texto = Lotes::TextoDelScript(bytes);
    COMPROBAR(!bytes.isEmpty() || texto.isEmpty());
    COMPROBAR(texto.isEmpty() || texto.endsWith(kFinDeLinea));
    // Every line ends with CR LF, and nothing else is a line end.
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto.at(i) == QLatin1Char('\r'))
            COMPROBAR(i + 1 < texto.size() && texto.at(i + 1) == QLatin1Char('\n'));
        if (texto.at(i) == QLatin1Char('\n'))
            COMPROBAR(i > 0 && texto.at(i - 1) == QLatin1Char('\r'));
    }

    const QString normalizado = Lotes::NormalizarSeparadores(texto);
    for (const char* suelto : {"\rgo", "\rGo", "\rgO", "\ngo", "\nGo", "\ngO"})
        COMPROBAR(!normalizado.contains(QLatin1String(suelto), Qt::CaseSensitive));

    const QStringList piezas = Lotes::Piezas(normalizado);
    COMPROBAR(piezas.isEmpty() == normalizado.isEmpty());
    COMPROBAR(piezas.join(kSeparador) == normalizado);
    for (const QString& pieza : piezas)
        COMPROBAR(!pieza.contains(kSeparador));

    const QStringList lotes = Lotes::Cortar(bytes);
    COMPROBAR(lotes.size() == qMax<qsizetype>(0, piezas.size() - 1));
    for (qsizetype i = 0; i < lotes.size(); ++i)
        COMPROBAR(lotes.at(i) == piezas.at(i) + kFinDeLinea);

    // What would not run: the first line after the last separator that holds
    // more than blanks and comments.
    const Lotes::Script script = Lotes::CortarScript(bytes);
    COMPROBAR(script.lotes == lotes);
    const qsizetype lineas = texto.count(kFinDeLinea);
    COMPROBAR(script.lineaSinEjecutar >= 0 && script.lineaSinEjecutar <= lineas);
    COMPROBAR(script.lineaNoDecodificable >= 0 && script.lineaNoDecodificable <= lineas);
    if (piezas.isEmpty()) {
        COMPROBAR(script.lineaSinEjecutar == 0);
    } else {
        const QString& ultima = piezas.last();
        const qsizetype primero = Lotes::PrimeroSinEjecutar(ultima, piezas.size() == 1);
        COMPROBAR(primero < ultima.size());
        COMPROBAR((primero < 0) == (script.lineaSinEjecutar == 0));
        COMPROBAR(primero < 0 || !ultima.at(primero).isSpace());
        // Before it, only blanks, comments and a first line's go.
        COMPROBAR(primero < 0 || !script.textoSinEjecutar.isEmpty());
        COMPROBAR(primero >= 0 || ultima.trimmed().isEmpty() ||
                  ultima.contains(QLatin1String("--")) || ultima.contains(QLatin1String("/*")) ||
                  piezas.size() == 1);
    }
    return 0;
}
