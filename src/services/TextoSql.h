#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

#include <functional>
#include <optional>
#include <utility>

// Walking SQL text the way both engines read it: literals ('...'), quoted
// names ("...", [...] and SQLite's `...`), comments (-- to end of line, /* ... */) and the code
// between them. Shared by every piece that must not touch what is inside a
// literal, a quoted name or a comment.
namespace TextoSql {

enum class Clase { Codigo, Literal, Nombre, Comentario };

// Calls visitar for each consecutive piece of texto, in order, with its class and
// its range [inicio, fin). Unterminated literals, names and comments run to the end.
void Recorrer(QStringView texto, const std::function<void(Clase, int, int)>& visitar);

namespace detalle {
// End (exclusive) of a literal or quoted name opened at i; a doubled closing
// quote inside stays part of it, except for brackets.
inline int FinCitado(QStringView t, int i, QChar cierre) {
    const int n = int(t.size());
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
} // namespace detalle

// Recorrer for a visitor the compiler sees (no call through std::function per
// piece), for the walks made on every statement sent.
template <typename Visitar> void RecorrerCon(QStringView t, Visitar&& visitar) {
    const int n = int(t.size());
    int codigo = 0; // start of the pending code piece
    int i = 0;
    while (i < n) {
        const QChar c = t.at(i);
        int fin = -1;
        Clase clase = Clase::Codigo;
        if (c == QLatin1Char('\'')) {
            fin = detalle::FinCitado(t, i, c);
            clase = Clase::Literal;
        } else if (c == QLatin1Char('"')) {
            fin = detalle::FinCitado(t, i, c);
            clase = Clase::Nombre;
        } else if (c == QLatin1Char('[')) {
            fin = detalle::FinCitado(t, i, QLatin1Char(']'));
            clase = Clase::Nombre;
        } else if (c == QLatin1Char('`')) {
            fin = detalle::FinCitado(t, i, c);
            clase = Clase::Nombre;
        } else if (c == QLatin1Char('-') && i + 1 < n && t.at(i + 1) == QLatin1Char('-')) {
            const int nl = int(t.indexOf(QLatin1Char('\n'), i));
            fin = nl < 0 ? n : nl;
            clase = Clase::Comentario;
        } else if (c == QLatin1Char('/') && i + 1 < n && t.at(i + 1) == QLatin1Char('*')) {
            const int cierre = int(t.indexOf(QLatin1String("*/"), i + 2));
            fin = cierre < 0 ? n : cierre + 2;
            clase = Clase::Comentario;
        }
        if (fin < 0) {
            ++i;
            continue;
        }
        if (i > codigo)
            visitar(Clase::Codigo, codigo, i);
        visitar(clase, i, fin);
        i = fin;
        codigo = fin;
    }
    if (n > codigo)
        visitar(Clase::Codigo, codigo, n);
}

// The text as the embedded engine must receive it: the calls LEFT( and RIGHT(
// in code renamed to the registered functions sql_left and sql_right (LEFT and
// RIGHT are keywords of SQLite's grammar). Returns the text itself when there
// is nothing to rename.
QString AdaptarParaSqlite(const QString& texto);

// The statements of a text, each as its range [inicio, fin): cut after every ";"
// in code, except inside the body of a CREATE TRIGGER, which ends at "END;".
// Ranges of only blanks or comments are left out; the last statement may lack
// its ";".
QVector<std::pair<int, int>> Sentencias(QStringView texto);

// A value taken out of a statement: a whole number, a decimal number, a blob,
// or a literal's text.
struct Valor {
    bool entero = false;
    qint64 numero = 0;
    // A decimal number (texto its digits as written, to be read as the engine
    // reads them) or a blob (texto its hexadecimal digits, an even number).
    bool real = false;
    bool blob = false;
    QStringView texto; // a literal's text: in the statement, or in one of copias
};

// One statement with its literals taken out: forma holds a "?" where each one
// was, valores their values in order. Bound in that order (a literal as text, a
// whole number as an integer, a decimal one as the engine's own reading of its
// digits, x'..' as a blob) they give the statement's own rows and errors, so
// statements that differ only in literals share one prepared form. The values
// may be views of the statement's text: valid while that text lives.
struct Parametrizada {
    QString forma;
    QVector<Valor> valores;
    QStringList copias; // literals whose doubled apostrophes were undone
};

std::optional<Parametrizada> Parametrizar(QStringView sentencia);
// The same into r, whose storage is reused from call to call; false when the
// statement must run as written.
bool Parametrizar(QStringView sentencia, Parametrizada& r);

// The statements of a text (the ranges of Sentencias) for an engine that takes
// one at a time, each without its semicolon and surrounding blanks. Pieces of only blanks and
// comments are left out; sinComentarios turns every comment into a blank, for drivers that misread
// them.
QStringList PartirSentencias(const QString& texto, bool sinComentarios = false);

// DROP INDEX name ON table at the start of a text, the Access and SQL Server
// form that SQLite lacks: largo is what it takes (with its semicolon), 0 when
// the text does not begin so; indice is the name to drop.
struct DropIndexOn {
    int largo = 0;
    QString indice;
};
DropIndexOn LeerDropIndexOn(const QString& texto);

} // namespace TextoSql

Q_DECLARE_TYPEINFO(TextoSql::Valor, Q_PRIMITIVE_TYPE);
