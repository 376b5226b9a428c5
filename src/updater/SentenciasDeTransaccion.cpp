#include "SentenciasDeTransaccion.h"

#include "services/TextoSql.h"

#include <sqlite3.h>

namespace SentenciasDeTransaccion {

namespace {

bool EsDePalabra(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') ||
           c == QLatin1Char('#') || c == QLatin1Char('$');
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

bool Es(QStringView palabra, const char* esperada) {
    return palabra.compare(QLatin1String(esperada), Qt::CaseInsensitive) == 0;
}

// The words of the code, in order, each with what came between it and the
// word before: a semicolon, or anything but blanks (a literal, a quoted name,
// another sign). Comments count as blanks. Stops when visitar answers true.
// Every batch of a run passes through here before anything runs: one pass, no
// copies.
template <typename Visitar> void Palabras(QStringView t, bool conAcentoGrave, Visitar visitar) {
    bool parar = false;
    int puntoYComa = -1; // the last semicolon since the last word
    bool otro = false;   // something else since the last word
    int graveAbierto = -1;
    TextoSql::Recorrer(t, [&](TextoSql::Clase clase, int inicio, int fin) {
        if (parar || clase == TextoSql::Clase::Comentario)
            return;
        if (clase != TextoSql::Clase::Codigo) {
            otro = true;
            return;
        }
        int i = inicio;
        while (i < fin && !parar) {
            const QChar c = t.at(i);
            if (graveAbierto >= 0) {
                // SQLite's `quoted name`: nothing inside is code.
                if (c == QLatin1Char('`'))
                    graveAbierto = -1;
                ++i;
            } else if (conAcentoGrave && c == QLatin1Char('`')) {
                graveAbierto = i++;
                otro = true;
            } else if (EsDePalabra(c)) {
                int j = i + 1;
                while (j < fin && EsDePalabra(t.at(j)))
                    ++j;
                parar = visitar(i, j, puntoYComa, otro);
                puntoYComa = -1;
                otro = false;
                i = j;
            } else {
                if (c == QLatin1Char(';'))
                    puntoYComa = i;
                else if (!c.isSpace())
                    otro = true;
                ++i;
            }
        }
    });
}

// True when the text up to the semicolon is a whole statement for the engine:
// inside CREATE TRIGGER … BEGIN it is not until the END;.
bool SentenciaCompleta(QStringView t, int inicio, int fin) {
    const QString trozo = t.mid(inicio, fin - inicio).toString();
    return sqlite3_complete16(trozo.utf16()) != 0;
}

const char* const kPrimeras[] = {"BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE"};

bool EsPrimera(QStringView palabra) {
    for (const char* primera : kPrimeras)
        if (Es(palabra, primera))
            return true;
    return false;
}

// The word after blanks and comments from a position, as code would have it.
QStringView PalabraDesde(QStringView t, qsizetype i) {
    const qsizetype n = t.size();
    while (i < n) {
        if (t.at(i).isSpace()) {
            ++i;
        } else if (t.mid(i).startsWith(QLatin1String("--"))) {
            const qsizetype nl = t.indexOf(QLatin1Char('\n'), i);
            i = nl < 0 ? n : nl;
        } else if (t.mid(i).startsWith(QLatin1String("/*"))) {
            const qsizetype cierre = t.indexOf(QLatin1String("*/"), i + 2);
            i = cierre < 0 ? n : cierre + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < n && EsDePalabra(t.at(j)))
        ++j;
    return t.mid(i, j - i);
}

// A statement begins at the batch's start or after a semicolon of code, and
// from there on only blanks and comments precede its first word. Looking after
// every semicolon, in code or not, sees every true beginning (and some false
// ones): a batch where none shows a keyword needs no closer look. Most batches
// are one statement: this keeps their cost to a search for semicolons.
bool PuedeTener(QStringView t) {
    qsizetype desde = 0;
    while (true) {
        const QStringView palabra = PalabraDesde(t, desde);
        if (EsPrimera(palabra) || Es(palabra, "PRAGMA"))
            return true;
        const qsizetype puntoYComa = t.indexOf(QLatin1Char(';'), desde);
        if (puntoYComa < 0)
            return false;
        desde = puntoYComa + 1;
    }
}

std::optional<Hallazgo> BuscarSqlite(QStringView t) {
    std::optional<Hallazgo> hallazgo;
    if (!PuedeTener(t))
        return hallazgo;
    bool alInicio = true;
    // Only a CREATE [TEMP] TRIGGER (or its EXPLAIN) holds semicolons that do
    // not end it: only then is the engine asked where the statement ends.
    bool comoDisparador = false;
    int inicioSentencia = 0;
    // Inside a PRAGMA statement: the words seen after PRAGMA (a schema may
    // come before the name), and whether the name is foreign_keys.
    int pragma = 0;
    bool claves = false;
    int inicioPragma = 0;
    Palabras(t, true, [&](int inicio, int fin, int puntoYComa, bool otro) {
        if (puntoYComa >= 0 &&
            (!comoDisparador || SentenciaCompleta(t, inicioSentencia, puntoYComa + 1))) {
            alInicio = true;
            inicioSentencia = puntoYComa + 1;
        } else if (otro) {
            alInicio = false;
        }
        const QStringView palabra = t.mid(inicio, fin - inicio);
        if (!alInicio) {
            // PRAGMA [schema.]foreign_keys = ON|1|TRUE|YES
            if (pragma == 0)
                return false;
            if (!claves) {
                claves = Es(palabra, "foreign_keys");
                pragma = claves || pragma == 1 ? pragma + 1 : 0;
                return false;
            }
            pragma = 0;
            claves = false;
            if (!Es(palabra, "ON") && !Es(palabra, "1") && !Es(palabra, "TRUE") &&
                !Es(palabra, "YES"))
                return false;
            // Shown up to the end of its line or statement: "(yes)" whole.
            int hasta = fin;
            while (hasta < t.size() && t.at(hasta) != QLatin1Char(';') &&
                   t.at(hasta) != QLatin1Char('\r') && t.at(hasta) != QLatin1Char('\n'))
                ++hasta;
            hallazgo = Hallazgo{t.mid(inicioPragma, hasta - inicioPragma).trimmed().toString(),
                                Linea(t, inicioPragma), true};
            return true;
        }
        alInicio = false;
        claves = false;
        pragma = Es(palabra, "PRAGMA") ? 1 : 0;
        inicioPragma = inicio;
        comoDisparador = Es(palabra, "CREATE") || Es(palabra, "EXPLAIN");
        if (!EsPrimera(palabra))
            return false;
        hallazgo = Hallazgo{palabra.toString(), Linea(t, inicio)};
        return true;
    });
    return hallazgo;
}

std::optional<Hallazgo> BuscarSqlServer(QStringView t) {
    std::optional<Hallazgo> hallazgo;
    int anterior = -1, finAnterior = -1; // the word before, when BEGIN or SAVE
    Palabras(t, false, [&](int inicio, int fin, int, bool) {
        const QStringView palabra = t.mid(inicio, fin - inicio);
        if (Es(palabra, "COMMIT") || Es(palabra, "ROLLBACK")) {
            hallazgo = Hallazgo{palabra.toString(), Linea(t, inicio)};
            return true;
        }
        if (anterior >= 0) {
            const QStringView previa = t.mid(anterior, finAnterior - anterior);
            if (Es(palabra, "TRAN") || Es(palabra, "TRANSACTION") ||
                (Es(previa, "BEGIN") && Es(palabra, "DISTRIBUTED"))) {
                hallazgo = Hallazgo{previa.toString() + QLatin1Char(' ') + palabra.toString(),
                                    Linea(t, anterior)};
                return true;
            }
        }
        const bool abre = Es(palabra, "BEGIN") || Es(palabra, "SAVE");
        anterior = abre ? inicio : -1;
        finAnterior = abre ? fin : -1;
        return false;
    });
    return hallazgo;
}

} // namespace

std::optional<Hallazgo> Buscar(const QString& lote, Dialecto dialecto) {
    return dialecto == Dialecto::Sqlite ? BuscarSqlite(lote) : BuscarSqlServer(lote);
}

} // namespace SentenciasDeTransaccion
