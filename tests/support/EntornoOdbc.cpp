/*
 * Finds the two driver libraries, writes an odbcinst.ini naming them into a temporary folder, and
 * points ODBCSYSINI and ODBCINSTINI at it. Preparar drives the rest: the library path from
 * ControladorSqlite goes into the file, and Carpeta supplies the one folder they share. It has to
 * succeed before a connection is opened by either registered name.
 */
#include "support/EntornoOdbc.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace EntornoOdbc {

QString ControladorSqlite() {
    for (const QString& carpeta : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs)) {
        const QString ruta = QStringLiteral("/usr/lib/%1/odbc/libsqlite3odbc.so").arg(carpeta);
        if (QFile::exists(ruta))
            return ruta;
    }
    // Returned without a check, so Preparar's own test fails on it and falta names this path.
    return QStringLiteral("/usr/lib/odbc/libsqlite3odbc.so");
}

QString Carpeta() {
    static QTemporaryDir carpeta;
    return carpeta.path();
}

bool Preparar(QString* falta) {
    const QString sqlite = ControladorSqlite();
    const QString falso = QStringLiteral(CONTROLADOR_FALSO);
    for (const QString& ruta : {sqlite, falso})
        if (!QFile::exists(ruta)) {
            if (falta)
                *falta = QStringLiteral("falta el controlador ODBC ") + ruta;
            return false;
        }
    // Runs once, and a failed write is remembered too: later calls return false without trying
    // again. A missing library returns earlier, so that case is checked afresh on each call.
    static const bool escrito = [&] {
        QFile f(Carpeta() + QStringLiteral("/odbcinst.ini"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        f.write(QStringLiteral("[%1]\nDescription=SQLite 3 (pruebas)\nDriver=%2\n\n"
                               "[%3]\nDescription=Controlador falso (pruebas)\nDriver=%4\n")
                    .arg(QLatin1String(kSqlite), sqlite, QLatin1String(kFalso), falso)
                    .toUtf8());
        f.close();
        qputenv("ODBCSYSINI", Carpeta().toLocal8Bit());
        qputenv("ODBCINSTINI", "odbcinst.ini");
        return true;
    }();
    if (!escrito && falta)
        *falta = QStringLiteral("no se puede escribir odbcinst.ini en ") + Carpeta();
    return escrito;
}

} // namespace EntornoOdbc
