#pragma once

#include <QString>

// The tests' own ODBC setup: an odbcinst.ini in a temporary folder that
// registers Debian's SQLite ODBC driver and the tests' fake driver, with
// ODBCSYSINI and ODBCINSTINI pointing at it for this process and every program
// it starts. Nothing of the machine's own ODBC configuration is read.
namespace EntornoOdbc {

// The registered names, for Driver= in a connection string.
inline const char* const kSqlite = "SQLitePruebas";
inline const char* const kFalso = "FalsoPruebas";

// Writes the file once and sets the variables; false (with the reason in
// falta) when a driver's library is missing.
bool Preparar(QString* falta = nullptr);
// Debian's libsqlite3odbc.so, in the library folder of whatever architecture.
QString ControladorSqlite();
// The folder that holds odbcinst.ini.
QString Carpeta();

} // namespace EntornoOdbc
