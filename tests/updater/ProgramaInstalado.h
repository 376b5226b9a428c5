#pragma once

#include "support/CarpetaPrueba.h"

#include "services/BaseSqlite.h"

#include <QProcessEnvironment>
#include <QString>

// A temporary program folder holding the installed dbpatch and components, an
// embedded main database with a table T (script, n) and the broker's file.
class ProgramaInstalado {
public:
    explicit ProgramaInstalado(const QString& tipo = QStringLiteral("SQLITE"));

    CarpetaPrueba carpeta;
    QString Dbpatch() const { return carpeta.Ruta(QStringLiteral("dbpatch")); }
    // The environment of a run: ProgramFiles pointing at the folder's.
    QProcessEnvironment Entorno() const;
    CarpetaPrueba::Resultado Consola() const {
        return carpeta.Ejecutar(QStringLiteral("dbpatch"), {QStringLiteral("--consola")});
    }
    // The rows of T as "script|n", in insertion order.
    QStringList Filas();
    // Another process's connection holding the main database's write lock
    // until it is rolled back.
    std::unique_ptr<BaseSqlite> Bloquear() const;
};

// A batch that inserts one row into T, followed by its separator line.
QByteArray Insertar(const QString& script, int n);
