// The cutting of dbpatch's scripts: random bytes as a script. The text keeps
// every line with CR LF, no separator line escapes the normalisation, and the
// batches are the pieces between separators.
#include "Comprobar.h"

#include "Lotes.h"

namespace {
const QString kFinDeLinea = QStringLiteral("\r\n");
const QString kSeparador = QStringLiteral("\r\nGO");
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
    const QByteArray bytes = Fuzz::Bytes(datos, largo);

    const QString texto = Lotes::TextoDelScript(bytes);
    COMPROBAR(texto.isEmpty() == bytes.isEmpty());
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
    return 0;
}
