// The pending scripts of the program folder.
#include "ScriptsPendientes.h"

#include "services/ErrorSistema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>

namespace {

// Fills temporary folders with files and compares what ListarScriptsPendientes returns with an
// exact list, so both the choice of entries and their order are checked. The names returned are
// then passed on: RutaDeScript must turn each one back into the bytes of its file's path, and
// NombreVisible into text fit to show.
void Crear(const QTemporaryDir& dir, const QString& nombre) {
    QFile f(dir.filePath(nombre));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << nombre.toStdString();
}

} // namespace

TEST(ScriptsPendientes, SoloArchivosSqlVisiblesEnOrdenSinCaso) {
    QTemporaryDir dir;
    // The extension matches in any case, as in b.SQL and e.Sql, but it must be the whole ending:
    // notes.sql.txt, d.sqlx and a bare "sql" stay out.
    const char* const nombres[] = {"c.sql",  "b.SQL", "A.sql",  "notes.sql.txt", "sql",
                                   "d.sqlx", "e.Sql", "10.sql", ".oculto.sql",   "dbpatch"};
    for (const char* nombre : nombres)
        Crear(dir, QLatin1String(nombre));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("x.sql")));
    // A named pipe has a fitting name but is no regular file; opening one for reading can block
    // until a writer appears.
    ASSERT_EQ(
        mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("tuberia.sql"))).constData(), 0600),
        0);
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("no-existe")),
                            dir.filePath(QStringLiteral("roto.sql"))));
    // A link to an existing file counts as a file, unlike the broken link above.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("c.sql")),
                            dir.filePath(QStringLiteral("enlace.sql"))));

    EXPECT_EQ(ListarScriptsPendientes(dir.path()),
              (QStringList{"10.sql", "A.sql", "b.SQL", "c.sql", "e.Sql", "enlace.sql"}));
}

TEST(ScriptsPendientes, NombresQueSoloDifierenEnCasoTienenOrdenFijo) {
    QTemporaryDir dir;
    for (const char* nombre : {"b.sql", "a.sql", "B.SQL", "A.sql", "a.SQL"})
        Crear(dir, QLatin1String(nombre));
    // When names are equal but for case, the character codes decide and capitals come first:
    // A.sql, then a.SQL because 'S' is below 's', then a.sql.
    EXPECT_EQ(ListarScriptsPendientes(dir.path()),
              (QStringList{"A.sql", "a.SQL", "a.sql", "B.SQL", "b.sql"}));
}

TEST(ScriptsPendientes, CarpetaVaciaOSinListar) {
    QTemporaryDir dir;
    EXPECT_TRUE(ListarScriptsPendientes(dir.path()).isEmpty());
    try {
        ListarScriptsPendientes(dir.filePath(QStringLiteral("no-existe")));
        ADD_FAILURE() << "una carpeta que no existe se listó";
    } catch (const ErrorSistema& e) {
        EXPECT_EQ(e.Numero(), 76);
        EXPECT_TRUE(e.Descripcion().contains(QStringLiteral("no-existe"))) << e.what();
    }
}

TEST(ScriptsPendientes, NombresNoValidosEnLaCodificacionSeListanYLlevanASuArchivo) {
    QTemporaryDir dir;
    const QByteArray carpeta = QFile::encodeName(dir.path()) + '/';
    // In name order; the first is not valid UTF-8, the second holds controls.
    const QByteArray crudos[] = {"a\xff.sql", "b\nc\x1b.sql", "d\xc3\xb1.sql"};
    for (const QByteArray& crudo : crudos) {
        // Created through fopen with raw bytes, because a QString made from text could not name
        // the file holding the lone byte FF.
        FILE* archivo = std::fopen((carpeta + crudo).constData(), "w");
        ASSERT_TRUE(archivo) << crudo.toStdString();
        std::fclose(archivo);
    }
    const QStringList nombres = ListarScriptsPendientes(dir.path());
    ASSERT_EQ(nombres.size(), 3);
    QStringList visibles;
    for (qsizetype i = 0; i < nombres.size(); ++i) {
        visibles << NombreVisible(nombres.at(i));
        // The name must lead back to exactly the bytes on disk, or the script would be listed but
        // could not be opened.
        EXPECT_EQ(RutaDeScript(dir.path(), nombres.at(i)), carpeta + crudos[i]);
    }
    EXPECT_EQ(visibles, (QStringList{"a\\xFF.sql", "b\\nc\\x1B.sql", "dñ.sql"}));
}
