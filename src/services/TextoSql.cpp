#include "services/TextoSql.h"

#include <QRegularExpression>
#include <QVarLengthArray>

namespace TextoSql {

namespace {

bool EsLetra(QChar c) {
    const ushort u = c.unicode();
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
               u == '_';
    return c.isLetterOrNumber();
}

} // namespace

void Recorrer(QStringView t, const std::function<void(Clase, int, int)>& visitar) {
    RecorrerCon(t, visitar);
}

namespace {

// The letter c lower-cased when it is an ASCII capital: the engine's parser folds
// keywords and function names that way only.
ushort Minuscula(QChar c) {
    const ushort u = c.unicode();
    return u >= 'A' && u <= 'Z' ? ushort(u + 32) : u;
}

// True when t holds the lower-case ASCII word minus at i, in any letter case.
bool EsPalabra(QStringView t, int i, const char* minus) {
    for (int k = 0; minus[k]; ++k)
        if (i + k >= t.size() || Minuscula(t.at(i + k)) != ushort(minus[k]))
            return false;
    return true;
}

bool IgualPalabra(QStringView palabra, const char* minus) {
    return int(qstrlen(minus)) == palabra.size() && EsPalabra(palabra, 0, minus);
}

// One pass: can the text hold a call to rename at all?
bool PuedeLlamarLeftRight(QStringView t) {
    const int n = t.size();
    for (int i = 0; i < n; ++i) {
        const ushort u = Minuscula(t.at(i));
        if ((u == 'l' && EsPalabra(t, i + 1, "eft")) || (u == 'r' && EsPalabra(t, i + 1, "ight")))
            return true;
    }
    return false;
}

bool EsDigito(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// A character the engine reads as part of a name: ASCII letters and digits, "_",
// "$" and everything beyond ASCII.
bool EsDeNombre(QChar c) {
    const ushort u = c.unicode();
    return u >= 0x80 || EsDigito(c) || (Minuscula(c) >= 'a' && Minuscula(c) <= 'z') || u == '_' ||
           u == '$';
}

} // namespace

QString AdaptarParaSqlite(const QString& texto) {
    if (!PuedeLlamarLeftRight(texto))
        return texto;
    const QStringView t(texto);
    QString r;
    r.reserve(texto.size() + 16);
    RecorrerCon(t, [&](Clase clase, int inicio, int fin) {
        if (clase != Clase::Codigo) {
            r += t.mid(inicio, fin - inicio);
            return;
        }
        int i = inicio;
        while (i < fin) {
            const QChar c = t.at(i);
            if (!EsLetra(c)) {
                r += c;
                ++i;
                continue;
            }
            int j = i;
            while (j < fin && EsLetra(t.at(j)))
                ++j;
            const QStringView palabra = t.mid(i, j - i);
            // A call: the word followed by blanks and "(" within the same code piece.
            int k = j;
            while (k < fin && t.at(k).isSpace())
                ++k;
            const bool llamada = k < fin && t.at(k) == QLatin1Char('(');
            if (llamada && IgualPalabra(palabra, "left"))
                r += QLatin1String("sql_left");
            else if (llamada && IgualPalabra(palabra, "right"))
                r += QLatin1String("sql_right");
            else
                r += palabra;
            i = j;
        }
    });
    return r;
}

QVector<std::pair<int, int>> Sentencias(QStringView t) {
    QVector<std::pair<int, int>> sentencias;
    int inicio = 0;
    bool contenido = false; // something besides blanks and comments since inicio
    int palabras = 0;       // words seen of the statement, counted up to its third
    bool disparador = false;
    bool cuerpo = false; // the trigger's BEGIN seen
    int nivel = 0;       // BEGIN and CASE opened and not yet ended
    bool trasEnd = false;
    auto cerrar = [&](int fin) {
        if (contenido)
            sentencias.append({inicio, fin});
        inicio = fin;
        contenido = disparador = cuerpo = trasEnd = false;
        palabras = nivel = 0;
    };
    auto palabra = [&](QStringView w) {
        trasEnd = false;
        if (palabras < 3) {
            ++palabras;
            if (palabras == 1)
                disparador = false;
            if (palabras == 1 && !IgualPalabra(w, "create"))
                palabras = 3;
            else if (palabras == 2 && (IgualPalabra(w, "temp") || IgualPalabra(w, "temporary")))
                --palabras;
            else if (palabras == 2 || palabras == 3)
                disparador = IgualPalabra(w, "trigger"), palabras = 3;
        }
        if (!disparador)
            return;
        if (!cuerpo && IgualPalabra(w, "begin")) {
            cuerpo = true;
            nivel = 1;
        } else if (cuerpo && IgualPalabra(w, "case")) {
            ++nivel;
        } else if (cuerpo && IgualPalabra(w, "end")) {
            --nivel;
            trasEnd = true;
        }
    };
    RecorrerCon(t, [&](Clase clase, int desde, int hasta) {
        if (clase == Clase::Comentario)
            return;
        if (clase != Clase::Codigo) {
            contenido = true;
            trasEnd = false;
            return;
        }
        int i = desde;
        while (i < hasta) {
            const QChar c = t.at(i);
            if (EsLetra(c)) {
                int j = i;
                while (j < hasta && EsLetra(t.at(j)))
                    ++j;
                contenido = true;
                palabra(t.mid(i, j - i));
                i = j;
                continue;
            }
            if (c == QLatin1Char(';')) {
                if (!disparador || (cuerpo && nivel <= 0 && trasEnd))
                    cerrar(i + 1);
            } else if (!c.isSpace()) {
                contenido = true;
                trasEnd = false;
            }
            ++i;
        }
    });
    cerrar(t.size());
    return sentencias;
}

namespace {

// Statements whose literals can be values: those the engine runs as a query or
// a change of rows, never a change of the schema.
bool EsDeFilas(QStringView palabra) {
    for (const char* p : {"select", "insert", "update", "delete", "replace", "with", "values"})
        if (IgualPalabra(palabra, p))
            return true;
    return false;
}

// An even run of hexadecimal digits: the text of a blob literal.
bool EsHexadecimal(QStringView t) {
    if (t.size() % 2 != 0)
        return false;
    for (QChar c : t) {
        const ushort u = Minuscula(c);
        if (!EsDigito(c) && (u < 'a' || u > 'f'))
            return false;
    }
    return true;
}

// A number token from its first digit at i, up to fin: where it ends, and
// whether the engine reads it as a whole number (digits only) or a decimal
// one (digits, a point and digits, an exponent with digits). Hexadecimal
// numbers and anything glued to the digits run to the word's end and are
// neither.
struct Numero {
    int fin;
    bool entero;
    bool real;
};
Numero LeerNumero(QStringView t, int i, int fin) {
    int j = i;
    while (j < fin && EsDigito(t.at(j)))
        ++j;
    Numero n{j, true, false};
    if (j < fin && t.at(j) == QLatin1Char('.')) {
        n = {j, false, true};
        ++j;
        while (j < fin && EsDigito(t.at(j)))
            ++j;
    }
    if (j < fin && Minuscula(t.at(j)) == 'e') {
        n.entero = false;
        ++j;
        if (j < fin && (t.at(j) == QLatin1Char('+') || t.at(j) == QLatin1Char('-')))
            ++j;
        const int digitos = j;
        while (j < fin && EsDigito(t.at(j)))
            ++j;
        n.real = j > digitos;
    }
    while (j < fin && (EsDeNombre(t.at(j)) || t.at(j) == QLatin1Char('.'))) {
        n.entero = n.real = false;
        ++j;
    }
    n.fin = j;
    return n;
}

// Many literals make a form no one sends twice; the engine's own limit of
// parameters is far above this.
constexpr int kMaxValores = 2000;

} // namespace

namespace {

// One walk over the statement. numeros: whole numbers become values too. Sets
// conOrden when an ORDER or GROUP word shows up (where 2 may name a column).
bool Construir(QStringView t, bool numeros, Parametrizada& r, bool& conOrden) {
    r.forma.resize(0);
    r.valores.clear();
    r.copias.clear();
    bool primera = true; // the first word not seen yet
    bool valido = true;
    // The form is the text with each value cut out: written in runs from tramo,
    // the start of what is not in the form yet, up to each value.
    int tramo = 0;
    auto sacar = [&](int desde, int hasta, Valor&& v) {
        r.forma += t.mid(tramo, desde - tramo);
        r.forma += QLatin1Char('?');
        r.valores.append(std::move(v));
        tramo = hasta;
    };
    RecorrerCon(t, [&](Clase clase, int inicio, int fin) {
        if (!valido || clase == Clase::Comentario)
            return;
        if (clase == Clase::Nombre) {
            valido = !primera;
            return;
        }
        if (clase == Clase::Literal) {
            if (primera || r.valores.size() >= kMaxValores) {
                valido = false;
                return;
            }
            // Glued to a word it is another kind of token: after an X alone, a
            // blob; after anything else, a token of its own.
            if (inicio > 0 && EsDeNombre(t.at(inicio - 1))) {
                const QStringView hex = t.mid(inicio + 1, fin - inicio - 2);
                if (Minuscula(t.at(inicio - 1)) != 'x' ||
                    (inicio > 1 && EsDeNombre(t.at(inicio - 2))) || fin - inicio < 2 ||
                    t.at(fin - 1) != QLatin1Char('\'') || !EsHexadecimal(hex)) {
                    valido = false;
                    return;
                }
                Valor v;
                v.blob = true;
                v.texto = hex;
                sacar(inicio - 1, fin, std::move(v));
                return;
            }
            // Closed when it ends in an odd run of apostrophes: doubled ones
            // and the closing one (an unclosed literal runs to the text's end).
            int apostrofes = 0;
            for (int k = fin - 1; k > inicio && t.at(k) == QLatin1Char('\''); --k)
                ++apostrofes;
            if (apostrofes % 2 == 0) {
                valido = false;
                return;
            }
            Valor v;
            v.texto = t.mid(inicio + 1, fin - inicio - 2);
            if (v.texto.contains(QLatin1Char('\''))) {
                // The copy's characters stay where they are while the list grows.
                r.copias.append(
                    v.texto.toString().replace(QStringLiteral("''"), QStringLiteral("'")));
                v.texto = r.copias.constLast();
            }
            sacar(inicio, fin, std::move(v));
            return;
        }
        int i = inicio;
        while (i < fin) {
            const QChar c = t.at(i);
            const ushort u = c.unicode();
            if (u == '?' || u == ':' || u == '@' || u == '$' || u == '#') {
                valido = false; // parameters of its own
                return;
            }
            if (EsDigito(c) &&
                (i == 0 || (!EsDeNombre(t.at(i - 1)) && t.at(i - 1) != QLatin1Char('.')))) {
                if (primera) {
                    valido = false;
                    return;
                }
                const Numero numero = LeerNumero(t, i, fin);
                const int j = numero.fin;
                const bool entero = numero.entero;
                bool cabe = false;
                const qlonglong valor = entero && numeros ? t.mid(i, j - i).toLongLong(&cabe) : 0;
                if (cabe && r.valores.size() < kMaxValores) {
                    Valor v;
                    v.entero = true;
                    v.numero = valor;
                    sacar(i, j, std::move(v));
                } else if (numero.real && numeros && r.valores.size() < kMaxValores) {
                    Valor v;
                    v.real = true;
                    v.texto = t.mid(i, j - i);
                    sacar(i, j, std::move(v));
                }
                i = j;
                continue;
            }
            if (EsLetra(c)) {
                int j = i;
                while (j < fin && EsLetra(t.at(j)))
                    ++j;
                const QStringView w = t.mid(i, j - i);
                if (primera) {
                    if (!EsDeFilas(w)) {
                        valido = false;
                        return;
                    }
                    primera = false;
                }
                if (IgualPalabra(w, "order") || IgualPalabra(w, "group"))
                    conOrden = true;
                i = j;
                continue;
            }
            if (primera && !c.isSpace()) {
                valido = false;
                return;
            }
            ++i;
        }
    });
    r.forma += t.mid(tramo);
    return valido && !primera;
}

} // namespace

bool Parametrizar(QStringView t, Parametrizada& r) {
    bool conOrden = false;
    if (!Construir(t, true, r, conOrden))
        return false;
    if (!conOrden)
        return true;
    // Numbers may name columns here: they stay in the text.
    for (const Valor& v : std::as_const(r.valores)) {
        if (v.entero || v.real)
            return Construir(t, false, r, conOrden);
    }
    return true;
}

std::optional<Parametrizada> Parametrizar(QStringView t) {
    Parametrizada r;
    if (!Parametrizar(t, r))
        return std::nullopt;
    return r;
}

QStringList PartirSentencias(const QString& texto, bool sinComentarios) {
    QStringList sentencias;
    for (const auto& [inicio, fin] : Sentencias(texto)) {
        const QStringView t = QStringView(texto).mid(inicio, fin - inicio);
        QString pieza;
        if (sinComentarios) {
            // A comment is a blank to the engine.
            pieza.reserve(t.size());
            Recorrer(t, [&](Clase clase, int desde, int hasta) {
                if (clase == Clase::Comentario)
                    pieza += QLatin1Char(' ');
                else
                    pieza += t.mid(desde, hasta - desde);
            });
        } else {
            pieza = t.toString();
        }
        pieza = pieza.trimmed();
        if (pieza.endsWith(QLatin1Char(';')))
            pieza = pieza.chopped(1).trimmed();
        sentencias << pieza;
    }
    return sentencias;
}

DropIndexOn LeerDropIndexOn(const QString& texto) {
    // Every failed statement is asked: most are no DROP at all, and the
    // expression costs far more than a look at the first word.
    // Empty statements before it are skipped, as the engine skips them.
    qsizetype inicio = 0;
    while (inicio < texto.size() &&
           (texto.at(inicio).isSpace() || texto.at(inicio) == QLatin1Char(';')))
        ++inicio;
    if (!QStringView(texto).mid(inicio).startsWith(QLatin1String("drop"), Qt::CaseInsensitive))
        return {};
    static const QRegularExpression forma(
        QStringLiteral(R"(^[\s;]*drop\s+index\s+((?:\[[^\]]*\]|"[^"]*"|[\w.]+))\s+on\s+)"
                       R"((?:\[[^\]]*\]|"[^"]*"|[\w.]+)\s*(?:;|$))"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = forma.match(texto);
    if (!m.hasMatch())
        return {};
    return {int(m.capturedEnd(0)), m.captured(1)};
}

} // namespace TextoSql
