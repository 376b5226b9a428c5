#pragma once

#include <QString>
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

} // namespace TextoSql
