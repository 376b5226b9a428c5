#pragma once

#include <QString>
#include <QStringList>

class CarpetaPrueba;
class IConexion;

// How a test hands a row to a connection: as the statement text it stands
// for, as UTF-16 views, or as UTF-8 texts as the loads cut them (a lone
// surrogate is "?").
enum class ComoFila { Texto, Fila, FilaUtf8 };

// Empties the table PRUEBA (A, B, C) of the folder's main database through the
// connection, hands the row over, and gives PRUEBA's rows (each quoted value
// joined by ",", the rows by "|"), or "error N: text" when the connection raises.
QString FilaEnPrueba(IConexion& conexion, CarpetaPrueba& carpeta, const QString& insercion,
                     const QStringList& valores, ComoFila como);

// Makes PRUEBA, with a trigger that refuses the value "rechazar" in A, and
// hands it a table of rows (texts, apostrophes, characters beyond ASCII, a NUL,
// a missing table, values missing, a refused value, a "?" of the insertion's
// own, a statement before the row) in each way: the rows and the errors of
// their texts, and as UTF-8 those of the same values as UTF-16; twice (the
// second time through the statement the connection kept), and after the
// table is made again with its columns elsewhere.
void CompararFilasConSusTextos(IConexion& conexion, CarpetaPrueba& carpeta);
