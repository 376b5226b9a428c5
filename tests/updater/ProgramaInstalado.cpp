/*
 * Builds a throwaway copy of the installed updater for a test to run. The constructor replaces the
 * program and its components in the temporary folder, then creates the main database, the broker's
 * file and, last because it needs the database, table T. Filas reads back what a run left in T,
 * while Bloquear opens a second connection to the same database and keeps its lock.
 */
#include "ProgramaInstalado.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace {

void Reemplazar(const QString& origen, const QString& destino) {
    // QFile::copy refuses to overwrite, so an earlier target has to go first.
    QFile::remove(destino);
    EXPECT_TRUE(QFile::copy(origen, destino)) << origen.toStdString();
}

} // namespace

ProgramaInstalado::ProgramaInstalado(const QString& tipo) {
    const QString instalada = QStringLiteral(CARPETA_INSTALADA);
    Reemplazar(instalada + QStringLiteral("/dbpatch"), Dbpatch());
    QFile(Dbpatch()).setPermissions(QFile(Dbpatch()).permissions() | QFileDevice::ExeOwner);
    QDirIterator it(instalada + QStringLiteral("/components"), QDir::Files);
    while (it.hasNext()) {
        it.next();
        Reemplazar(it.filePath(), carpeta.Ruta(QStringLiteral("components/") + it.fileName()));
    }
    carpeta.CrearBasePrincipal();
    carpeta.EscribirBroker(tipo);
    carpeta.EjecutarEnBase(QStringLiteral("CREATE TABLE T (script TEXT, n INTEGER);"));
}

QProcessEnvironment ProgramaInstalado::Entorno() const {
    // The per-user settings of the folder, not the machine's user's.
    return carpeta.Entorno();
}

QStringList ProgramaInstalado::Filas() {
    return carpeta.Consultar(QStringLiteral("SELECT script, n FROM T ORDER BY rowid"));
}

std::unique_ptr<BaseSqlite> ProgramaInstalado::Bloquear() const {
    auto otro = BaseSqlite::Abrir(QDir(carpeta.Kelvane()).filePath(QStringLiteral("ncm.db")));
    // IMMEDIATE takes the write lock now, not at the first write.
    otro->EjecutarTexto(QStringLiteral("BEGIN IMMEDIATE"));
    return otro;
}

QByteArray Insertar(const QString& script, int n) {
    return QStringLiteral("INSERT INTO T VALUES ('%1', %2);\r\nGO\r\n")
        .arg(script)
        .arg(n)
        .toLatin1();
}
