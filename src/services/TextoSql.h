#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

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

// The statements of a text, for an engine that takes one at a time: cut at the
// semicolons of its code (not those inside literals, quoted names or comments;
// in CREATE TRIGGER only at END;), each without its semicolon and surrounding
// blanks. Pieces of only blanks and comments are left out; sinComentarios
// turns every comment into a blank, for drivers that misread them.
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
