// The cutting of dbpatch's scripts: random bytes as a script (UTF-8, UTF-16 or
// Windows-1252). The text keeps every line with CR LF, no separator line escapes the normalisation,
// and the batches are the pieces between separators.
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
    for (qsizetype i = 0; i < texto.size(); ++i)
        if (texto.at(i) == QLatin1Char('\r'))
            COMPROBAR(i + 1 < texto.size() && texto.at(i + 1) == QLatin1Char('\n'));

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

    // What is left unrun: the last piece, whose non-blank lines are counted.
    const Lotes::Script script = Lotes::CortarScript(bytes);
    COMPROBAR(script.lotes == lotes);
    COMPROBAR(script.sinSeparador == (piezas.size() == 1));
    COMPROBAR(script.lineasSinEjecutar >= 0);
    COMPROBAR(piezas.isEmpty() || script.lineasSinEjecutar <= piezas.last().size());
    COMPROBAR(piezas.isEmpty() ||
              (script.lineasSinEjecutar == 0) == piezas.last().trimmed().isEmpty());
    return 0;
}
