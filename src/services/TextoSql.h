#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVector>

#include <functional>
#include <optional>
#include <utility>

// Walking SQL text the way both engines read it: literals ('...'), quoted
// names ("..." and [...]), comments (-- to end of line, /* ... */) and the code
// between them. Shared by every piece that must not touch what is inside a
// literal, a quoted name or a comment.
namespace TextoSql {

enum class Clase { Codigo, Literal, Nombre, Comentario };

// Calls visitar for each consecutive piece of texto, in order, with its class and
// its range [inicio, fin). Unterminated literals, names and comments run to the end.
void Recorrer(QStringView texto, const std::function<void(Clase, int, int)>& visitar);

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

// One statement with its literals taken out: forma holds a "?" where each one
// was, valores their values in order (QString for a quoted literal, qlonglong for
// a whole number). Bound in that order they give the statement's own rows and
// errors, so statements that differ only in literals share one prepared form.
struct Parametrizada {
    QString forma;
    QVector<QVariant> valores;
};

// The parametrised form of one statement (one range of Sentencias), or nothing
// when it must run as written: not a SELECT, INSERT, UPDATE, DELETE, REPLACE,
// WITH or VALUES; parameters of its own; a literal that is not closed or that
// is glued to a word (X'00'). Whole numbers stay in the text when the statement
// has an ORDER BY or GROUP BY (where 2 names a column), and so do real and hex
// numbers and integers beyond 64 bits, whose exact value is the engine's to read.
std::optional<Parametrizada> Parametrizar(QStringView sentencia);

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
