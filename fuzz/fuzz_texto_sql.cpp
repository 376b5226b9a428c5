// The walk of SQL text into code, literals, quoted names and comments, and the
// adaptation for the embedded engine built on it. The pieces cover the text in
// order, each class begins with its opening mark, and the adaptation changes
// code only: every literal, name and comment comes out as it went in.
#include "Comprobar.h"

#include "services/TextoSql.h"

#include <QVector>

using TextoSql::Clase;

namespace {

struct Pieza {
    Clase clase;
    QString texto;
    bool operator==(const Pieza& otra) const { return clase == otra.clase && texto == otra.texto; }
};

QVector<Pieza> Recorrido(const QString& texto) {
    QVector<Pieza> piezas;
    int hasta = 0;
    TextoSql::Recorrer(texto, [&](Clase clase, int inicio, int fin) {
        COMPROBAR(inicio == hasta && fin > inicio && fin <= texto.size());
        const QStringView t = QStringView(texto).mid(inicio, fin - inicio);
        switch (clase) {
        case Clase::Literal:
            COMPROBAR(t.startsWith(QLatin1Char('\'')));
            break;
        case Clase::Nombre:
            COMPROBAR(t.startsWith(QLatin1Char('"')) || t.startsWith(QLatin1Char('[')) ||
                      t.startsWith(QLatin1Char('`')));
            break;
        case Clase::Comentario:
            COMPROBAR(t.startsWith(QLatin1String("--")) || t.startsWith(QLatin1String("/*")));
            COMPROBAR(!t.startsWith(QLatin1String("--")) || !t.contains(QLatin1Char('\n')));
            break;
        case Clase::Codigo:
            COMPROBAR(piezas.isEmpty() || piezas.last().clase != Clase::Codigo);
            break;
        }
        piezas.push_back({clase, t.toString()});
        hasta = fin;
    });
    COMPROBAR(hasta == texto.size());
    return piezas;
}

QVector<Pieza> FueraDelCodigo(const QVector<Pieza>& piezas) {
    QVector<Pieza> r;
    for (const Pieza& p : piezas)
        if (p.clase != Clase::Codigo)
            r.push_back(p);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(datos), qsizetype(largo));
    const QVector<Pieza> piezas = Recorrido(texto);

    const QString adaptado = TextoSql::AdaptarParaSqlite(texto);
    COMPROBAR(FueraDelCodigo(Recorrido(adaptado)) == FueraDelCodigo(piezas));
    // Only the calls LEFT( and RIGHT( are renamed.
    if (!texto.contains(QLatin1String("left"), Qt::CaseInsensitive) &&
        !texto.contains(QLatin1String("right"), Qt::CaseInsensitive))
        COMPROBAR(adaptado == texto);
    return 0;
}
