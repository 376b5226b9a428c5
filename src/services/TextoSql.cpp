#include "services/TextoSql.h"

#include <QRegularExpression>

namespace TextoSql {

namespace {

bool EsLetra(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// End (exclusive) of a literal or quoted name opened at i; a doubled closing
// quote inside stays part of it, except for brackets.
int FinCitado(QStringView t, int i, QChar cierre) {
    const int n = t.size();
    int j = i + 1;
    while (j < n) {
        const QChar c = t.at(j++);
        if (c == cierre) {
            if (cierre != QLatin1Char(']') && j < n && t.at(j) == cierre) {
                ++j;
                continue;
            }
            return j;
        }
    }
    return n;
}

} // namespace

void Recorrer(QStringView t, const std::function<void(Clase, int, int)>& visitar) {
    const int n = t.size();
    int codigo = 0; // start of the pending code piece
    int i = 0;
    auto cerrarCodigo = [&](int hasta) {
        if (hasta > codigo)
            visitar(Clase::Codigo, codigo, hasta);
    };
    while (i < n) {
        const QChar c = t.at(i);
        int fin = -1;
        Clase clase = Clase::Codigo;
        if (c == QLatin1Char('\'')) {
            fin = FinCitado(t, i, c);
            clase = Clase::Literal;
        } else if (c == QLatin1Char('"')) {
            fin = FinCitado(t, i, c);
            clase = Clase::Nombre;
        } else if (c == QLatin1Char('[')) {
            fin = FinCitado(t, i, QLatin1Char(']'));
            clase = Clase::Nombre;
        } else if (c == QLatin1Char('-') && i + 1 < n && t.at(i + 1) == QLatin1Char('-')) {
            const int nl = t.indexOf(QLatin1Char('\n'), i);
            fin = nl < 0 ? n : nl;
            clase = Clase::Comentario;
        } else if (c == QLatin1Char('/') && i + 1 < n && t.at(i + 1) == QLatin1Char('*')) {
            const int cierre = t.indexOf(QLatin1String("*/"), i + 2);
            fin = cierre < 0 ? n : cierre + 2;
            clase = Clase::Comentario;
        }
        if (fin < 0) {
            ++i;
            continue;
        }
        cerrarCodigo(i);
        visitar(clase, i, fin);
        i = fin;
        codigo = fin;
    }
    cerrarCodigo(n);
}

QString AdaptarParaSqlite(const QString& texto) {
    if (!texto.contains(QLatin1String("left"), Qt::CaseInsensitive) &&
        !texto.contains(QLatin1String("right"), Qt::CaseInsensitive))
        return texto;
    const QStringView t(texto);
    QString r;
    r.reserve(texto.size() + 16);
    Recorrer(t, [&](Clase clase, int inicio, int fin) {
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
            if (llamada && palabra.compare(QLatin1String("left"), Qt::CaseInsensitive) == 0)
                r += QLatin1String("sql_left");
            else if (llamada && palabra.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0)
                r += QLatin1String("sql_right");
            else
                r += palabra;
            i = j;
        }
    });
    return r;
}

namespace {

bool Es(QStringView palabra, const char* clave) {
    return palabra.compare(QLatin1String(clave), Qt::CaseInsensitive) == 0;
}

// CREATE [TEMP|TEMPORARY] TRIGGER: its body holds semicolons of its own.
bool EsDisparador(const QStringList& primeras) {
    if (primeras.size() < 2 || !Es(primeras.at(0), "create"))
        return false;
    if (Es(primeras.at(1), "trigger"))
        return true;
    return primeras.size() > 2 && (Es(primeras.at(1), "temp") || Es(primeras.at(1), "temporary")) &&
           Es(primeras.at(2), "trigger");
}

} // namespace

QStringList PartirSentencias(const QString& texto, bool sinComentarios) {
    const QStringView t(texto);
    QStringList sentencias;
    QString actual;         // the current statement so far
    bool conCodigo = false; // it holds more than blanks and comments
    QStringList primeras;   // its first three words
    QStringView ultima;     // the word just before, when nothing else came since
    auto cerrar = [&] {
        if (conCodigo)
            sentencias << actual.trimmed();
        actual.clear();
        conCodigo = false;
        primeras.clear();
        ultima = QStringView();
    };
    Recorrer(t, [&](Clase clase, int desde, int hasta) {
        if (clase == Clase::Comentario) {
            // A comment is a blank to the engine.
            actual += sinComentarios ? QStringView(u" ") : t.mid(desde, hasta - desde);
            return;
        }
        if (clase != Clase::Codigo) {
            actual += t.mid(desde, hasta - desde);
            conCodigo = true;
            ultima = QStringView();
            return;
        }
        int i = desde;
        while (i < hasta) {
            const QChar c = t.at(i);
            if (EsLetra(c)) {
                int j = i;
                while (j < hasta && EsLetra(t.at(j)))
                    ++j;
                ultima = t.mid(i, j - i);
                actual += ultima;
                if (primeras.size() < 3)
                    primeras << ultima.toString();
                conCodigo = true;
                i = j;
                continue;
            }
            ++i;
            if (c == QLatin1Char(';')) {
                if (!EsDisparador(primeras) || Es(ultima, "end")) {
                    cerrar();
                    continue;
                }
                ultima = QStringView();
            } else if (!c.isSpace()) {
                conCodigo = true;
                ultima = QStringView();
            }
            actual += c;
        }
    });
    cerrar();
    return sentencias;
}

DropIndexOn LeerDropIndexOn(const QString& texto) {
    static const QRegularExpression forma(
        QStringLiteral(R"(^\s*drop\s+index\s+((?:\[[^\]]*\]|"[^"]*"|[\w.]+))\s+on\s+)"
                       R"((?:\[[^\]]*\]|"[^"]*"|[\w.]+)\s*(?:;|$))"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = forma.match(texto);
    if (!m.hasMatch())
        return {};
    return {int(m.capturedEnd(0)), m.captured(1)};
}

} // namespace TextoSql
