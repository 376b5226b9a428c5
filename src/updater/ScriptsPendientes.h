#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The pending scripts of a folder: the names (without folder) of its regular,
// visible files whose name ends with ".sql" in any letter case, in ascending
// order without regard to letter case; names that differ only in case keep a
// fixed order (upper case first). Raises ErrorSistema when the folder cannot be
// listed.
//
// A name whose bytes are not valid in the file system's encoding is listed too:
// each byte that cannot be decoded is kept as the lone surrogate U+DC00 + byte,
// so the name still leads back to its file (RutaDeScript) and shows as \xNN
// (NombreVisible).
//
// noScripts, when given, receives the visible entries named *.sql that are no
// regular file nor a folder (a FIFO, a device, a symbolic link that leads
// nowhere or in a loop), in the same order, each as "name: what it is". They are not
// pending scripts, and the run refuses to start while they are there: it could
// not do what they stand for.
QStringList ListarScriptsPendientes(const QString& carpeta, QStringList* noScripts = nullptr);

// The folder the scripts are taken from: the program's; with the package, the
// scripts/ of its folder of state (the program folder is the package's, not
// the administrator's).
QString CarpetaScripts(const QString& carpetaPrograma);

// The file system's path of a listed script, in the file system's bytes.
QByteArray RutaDeScript(const QString& carpeta, const QString& nombre);

// The name as it may be printed: control characters and undecodable bytes
// escaped (\n, \r, \t, \xNN), everything else as it is.
QString NombreVisible(const QString& nombre);
