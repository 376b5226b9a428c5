#include "SentenciasDeTransaccion.h"

#include "services/TextoSql.h"

#include <QVector>

#include <sqlite3.h>

namespace SentenciasDeTransaccion {

namespace {

struct Pieza {
    enum Tipo { Palabra, PuntoYComa, Otro } tipo;
    int inicio;
    int fin;
};

bool EsDePalabra(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') ||
           c == QLatin1Char('#') || c == QLatin1Char('$');
}

// Words, semicolons and anything else of the code; literals and quoted names as
// one piece each; comments left out.
QVector<Pieza> Piezas(QStringView t) {
    QVector<Pieza> piezas;
    TextoSql::Recorrer(t, [&](TextoSql::Clase clase, int inicio, int fin) {
        if (clase == TextoSql::Clase::Comentario)
            return;
        if (clase != TextoSql::Clase::Codigo) {
            piezas.push_back({Pieza::Otro, inicio, fin});
            return;
        }
        int i = inicio;
        while (i < fin) {
            const QChar c = t.at(i);
            if (EsDePalabra(c)) {
                int j = i + 1;
                while (j < fin && EsDePalabra(t.at(j)))
                    ++j;
                piezas.push_back({Pieza::Palabra, i, j});
                i = j;
            } else {
                if (c == QLatin1Char(';'))
                    piezas.push_back({Pieza::PuntoYComa, i, i + 1});
                else if (!c.isSpace())
                    piezas.push_back({Pieza::Otro, i, i + 1});
                ++i;
            }
        }
    });
    return piezas;
}

int Linea(QStringView t, int posicion) {
    int linea = 1;
    for (int i = 0; i < posicion; ++i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('\n'))
            ++linea;
        else if (c == QLatin1Char('\r') && !(i + 1 < t.size() && t.at(i + 1) == QLatin1Char('\n')))
            ++linea;
    }
    return linea;
}

bool Es(QStringView t, const Pieza& p, const char* palabra) {
    return p.tipo == Pieza::Palabra &&
           t.mid(p.inicio, p.fin - p.inicio).compare(QLatin1String(palabra), Qt::CaseInsensitive) ==
               0;
}

Hallazgo Hallado(QStringView t, const Pieza& primera, const Pieza& ultima) {
    QString palabras = t.mid(primera.inicio, primera.fin - primera.inicio).toString();
    if (ultima.inicio != primera.inicio)
        palabras += QLatin1Char(' ') + t.mid(ultima.inicio, ultima.fin - ultima.inicio).toString();
    return {palabras, Linea(t, primera.inicio)};
}

// True when the text up to the semicolon is a whole statement for the engine:
// inside CREATE TRIGGER … BEGIN it is not until the END;.
bool SentenciaCompleta(QStringView t, int inicio, int fin) {
    const QString trozo = t.mid(inicio, fin - inicio).toString();
    return sqlite3_complete16(trozo.utf16()) != 0;
}

std::optional<Hallazgo> BuscarSqlite(QStringView t) {
    static const char* const kPrimeras[] = {"BEGIN",    "COMMIT",    "END",
                                            "ROLLBACK", "SAVEPOINT", "RELEASE"};
    const QVector<Pieza> piezas = Piezas(t);
    bool alInicio = true;
    int inicioSentencia = 0;
    for (const Pieza& p : piezas) {
        if (p.tipo == Pieza::PuntoYComa) {
            if (SentenciaCompleta(t, inicioSentencia, p.fin)) {
                inicioSentencia = p.fin;
                alInicio = true;
            }
            continue;
        }
        if (alInicio)
            for (const char* palabra : kPrimeras)
                if (Es(t, p, palabra))
                    return Hallado(t, p, p);
        alInicio = false;
    }
    return std::nullopt;
}

std::optional<Hallazgo> BuscarSqlServer(QStringView t) {
    const QVector<Pieza> piezas = Piezas(t);
    for (int i = 0; i < piezas.size(); ++i) {
        const Pieza& p = piezas.at(i);
        if (Es(t, p, "COMMIT") || Es(t, p, "ROLLBACK"))
            return Hallado(t, p, p);
        if (!(Es(t, p, "BEGIN") || Es(t, p, "SAVE")) || i + 1 >= piezas.size())
            continue;
        const Pieza& q = piezas.at(i + 1);
        if (Es(t, q, "TRAN") || Es(t, q, "TRANSACTION") ||
            (Es(t, p, "BEGIN") && Es(t, q, "DISTRIBUTED")))
            return Hallado(t, p, q);
    }
    return std::nullopt;
}

} // namespace

std::optional<Hallazgo> Buscar(const QString& lote, Dialecto dialecto) {
    return dialecto == Dialecto::Sqlite ? BuscarSqlite(lote) : BuscarSqlServer(lote);
}

} // namespace SentenciasDeTransaccion
