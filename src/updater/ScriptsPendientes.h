#pragma once

#include <QString>
#include <QStringList>

// The pending scripts of a folder: the names (without folder) of its regular,
// visible files whose name ends with ".sql" in any letter case, in ascending
// order without regard to letter case; names that differ only in case keep a
// fixed order (upper case first). Raises ErrorSistema when the folder cannot be
// listed.
QStringList ListarScriptsPendientes(const QString& carpeta);
